// What a failure of a save means (file_outcome.h).
#include "platform/file_outcome.h"

#include <cerrno>

bool refused(int err) {
    // ENOTTY and ENOTSUP come, among others, from a file system that lacks the flag ioctls or
    // extended attributes that take_identity uses; such an error sends a Replace in place.
    switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENAMETOOLONG:
    case EINVAL:
    case ENOTSUP:
    case ENOTTY:
        return true;
    default:
        return false;
    }
}

bool rename_refused(int err) {
    // Only these send the bytes of a refused rename in place; any other error of the rename fails
    // the save.
    return err == EPERM || err == EACCES || err == EBUSY || err == EXDEV;
}

std::string outcome_text(Outcome outcome, const std::string& copy) {
    std::string text;
    switch (outcome) {
    case Outcome::Kept:
        text = "The file was left as it was.";
        break;
    case Outcome::NotWritten:
        text = "No file was written.";
        break;
    case Outcome::Written:
        text = "The file was written, but may not be on the disk.";
        break;
    case Outcome::Lost:
        text = "The file could not be put back as it was.";
        break;
    case Outcome::Unchecked:
        text = "The file could not be read back to check that it was put back as it was.";
        break;
    case Outcome::CopyStays:
        text = "The file was written.";
        break;
    case Outcome::Elsewhere:
        text = "The project was written, but the name now holds another file, which someone "
               "put there meanwhile.";
        break;
    }
    // Only a copy that stays is named: with "/c", Lost ends "...put back as it was. A copy of it
    // as it was is in "/c"."
    if (!copy.empty()) text += " A copy of it as it was is in \"" + copy + "\".";
    return text;
}
