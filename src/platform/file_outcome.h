// What a failure of a save means: whether it sends the save in place, and
// what became of the file, which the error of a failed save ends by saying.
#pragma once

#include <string>

// A refusal that no new file can get past: the file itself may still be
// written where it stands. Anything else (no room, a quota, an I/O error, an
// interrupted call, too many open files) is a failure of the save.
bool refused(int err);

// A rename that the folder or the mount will not make, though both files are
// there: a sticky folder, a file mounted on its own, another file system.
bool rename_refused(int err);

enum class Outcome {
    Kept,       // it holds its old bytes
    NotWritten, // there was none, and none was made
    Written,    // it holds the new bytes, but its folder could not be synced
    Lost,       // it holds neither, or the old bytes could not be synced back
    Unchecked,  // the old bytes went back, but the file could not be read to say so
    CopyStays,  // it holds the new bytes, and the copy of the old ones could not go
    Elsewhere,  // the new file took the old one's place, but the name holds another now
};

// The sentences that end the error, naming `copy` (the old bytes) when one stays.
std::string outcome_text(Outcome outcome, const std::string& copy);
