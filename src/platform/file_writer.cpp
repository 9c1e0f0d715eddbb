// Text files for writing. The lines go through a file descriptor and a buffer
// of our own, so that every byte's fate is known: a write that the system
// refuses raises at once with the system's reason.
//
// Three ways of writing, chosen when the file is opened (choose_way; only a
// rename or a mode refused at close turns a replacing save into one in place):
//   direct     (Rewrite, Append, and Replace of a pipe or a device named as
//              such) the path itself, as the result files are written;
//   replacing  (Replace) a new private file beside the target (in a private
//              folder of this save's own beside it where the file goes to
//              another user, who could swap it in a sticky folder once it is
//              his) takes the old one's owner, group, attributes and flags
//              before any line goes into it, gets every line, is synced,
//              takes the old one's mode last and is renamed over the old one
//              at close; the folder is synced, and the name is looked at to be
//              sure that it holds the file written. The old file is not
//              touched until the rename;
//   in place   (Replace, only where no new file can stand for the old one:
//              other hard links, an identity a new file cannot be given, a
//              folder that refuses the new file or the rename) the lines are
//              held until close. Then, under an exclusive lock on the file
//              (which "Abrir" waits for), a synced copy of the old bytes is
//              kept beside the file or in the user's cache folder (sharing the
//              old bytes where the file system can, so that it takes no room);
//              only where the disk has room left for the new bytes are they
//              written and synced, the file cut to size and synced again, and
//              the copy goes, whatever a look at it says. After a failure the
//              old bytes are written back and the file is read to say whether
//              it holds them; when it does not, or cannot be read, the copy
//              stays and the error says where it is.
// Lack of room, a quota or an I/O error never sends a save in place: on a
// copy-on-write disk an overwrite needs room too. Every sync's result counts,
// a folder's too. The target is looked up once (file_links.h: which links a
// save follows) and its folder worked in by descriptor.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cache_folder.h"
#include "platform/disk_room.h"
#include "platform/file_bytes.h"
#include "platform/file_calls.h"
#include "platform/file_identity.h"
#include "platform/file_links.h"
#include "platform/file_locks.h"
#include "platform/file_names.h"
#include "platform/file_outcome.h"
#include "platform/io_message.h"
#include "platform/own_files.h"
#include "platform/rtl.h"
#include "platform/text_reader.h"

namespace {

constexpr size_t kBuffer = 1 << 16;

} // namespace

// An open file for writing.
struct TextFile::Writer {
    enum Way { Direct, Replacing, InPlace };
    Way way = Direct;
    std::string path;       // as given, for the messages
    Target target;          // Replacing, InPlace: the file the path names, in its folder
    std::string temp;       // Replacing: the new file beside it, of this save's own
    std::string entry;      // and its name in its folder
    Folder room;            // that folder, where the new file goes to another user
    std::string room_entry; // and its name in the target's folder
    struct stat old {};     // Replacing, InPlace: the file as it was, when it existed
    bool existed = false;
    int fd = -1;        // Direct, Replacing: where the lines go; InPlace: the target
    std::string buffer; // lines not yet handed to the system (InPlace: all of them)
    long long written = 0;
    bool failed = false; // a write failed: nothing more goes out

    explicit Writer(std::string p) : path(std::move(p)) {}

    // A writer dropped without CloseFile (an error ended the writing): a direct
    // file gets the lines it took, as far as the disk takes them; a new file
    // that was to replace another goes, and the old one stays; in place
    // nothing was written yet.
    ~Writer() {
        if (way == Direct && fd >= 0 && !failed)
            (void)write_all(fd, buffer.data(), buffer.size(), -1, path, &written, path);
        (void)remove_own(work(), entry, fd);
        if (fd >= 0) sys().close(fd, {});
        remove_room(target.folder, room_entry, room);
    }
    // The folder of the new file.
    const Folder& work() const { return room.open() ? room : target.folder; }

    // The error of a failed write: what failed and why (the system's reason,
    // or `reason`), then what became of the file.
    EInOutError error(const char* what, int err, Outcome outcome = Outcome::Kept,
                      const std::string& copy = "", const std::string& reason = "") const {
        std::string msg = io_message(what, path, reason.empty() ? err : 0);
        if (!reason.empty()) msg += ": " + reason;
        if (way != Direct) {
            if (outcome == Outcome::Kept && !existed) outcome = Outcome::NotWritten;
            msg += ". " + outcome_text(outcome, copy);
        }
        return EInOutError(msg);
    }
    // The owner of the project file, whose files a save's own may be.
    uid_t project_owner() const { return existed ? old.st_uid : uid_t(-1); }

    void choose_way();
    void open_direct(int dir, const std::string& file, int flags, const char* what);
    void open_in_place();
    // Hands the buffer to the system (Direct, Replacing).
    void drain();
    void close_direct();
    void close_replacing();
    void close_in_place();
    int keep_copy(const std::string& bytes, Folder& copy_folder, std::string& copy_entry,
                  int& copy_fd, bool& shared, std::string& why) const;
    void drop_temp();
};

// The one place where the way of a Replace is chosen.
void TextFile::Writer::choose_way() {
    way = Replacing;
    std::string refusal;
    int err = resolve_target(path, target, refusal);
    if (err != 0) throw error("Cannot create file", err, Outcome::NotWritten, "", refusal);
    existed = target.exists;
    old = target.st;
    const Folder& folder = target.folder;
    if (existed) {
        if (S_ISDIR(old.st_mode)) throw error("Cannot create file", EISDIR);
        // A file that may not be written is not replaced either.
        if (sys().faccessat(folder.fd, target.name.c_str(), W_OK, 0, {}) != 0)
            throw error("Cannot create file", errno);
        if (!S_ISREG(old.st_mode)) {
            // A pipe or a device named as such is written as it is.
            way = Direct;
            open_direct(folder.fd, target.name, O_TRUNC, "Cannot create file");
            return;
        }
    }
    const bool keeps_names = folder.keeps_names();
    if (!keeps_names) remove_left_behind(folder, ".", target.name, project_owner());
    if (!existed && keeps_names) {
        // Nothing of a save's own could go again: a new file is written as it is.
        way = Direct;
        open_direct(folder.fd, target.name, O_CREAT | O_EXCL, "Cannot create file");
        return;
    }
    // Other names of the same file would keep the old bytes after a rename.
    if (existed && (old.st_nlink > 1 || keeps_names)) return open_in_place();
    // A new file that goes to another user is made, given and filled in a
    // room of this save's own, where that user cannot swap it for something
    // else before it takes the old one's place, as he could in a sticky
    // folder once it is his: it is his only as it leaves the room.
    if (existed && old.st_uid != ::geteuid())
        err = create_room(folder, target.name, room, room_entry);
    if (err == 0) {
        fd = create_own(work(), ".", target.name, kTempMark, kTempEnd, entry);
        err = fd < 0 ? errno : 0;
    }
    if (fd >= 0) temp = work().file(entry);
    if (err == 0 && existed) err = take_identity(fd, temp, folder.fd, target.name, old);
    if (err != 0) drop_temp();
    if (err == 0) {
        buffer.reserve(kBuffer);
        return;
    }
    if (existed && refused(err)) return open_in_place();
    throw error("Cannot create file", err);
}

// The new file goes, and the old one stays.
void TextFile::Writer::drop_temp() {
    (void)remove_own(work(), entry, fd);
    entry.clear();
    temp.clear();
    if (fd >= 0) sys().close(fd, {});
    fd = -1;
    remove_room(target.folder, room_entry, room);
    room = Folder();
    room_entry.clear();
}

void TextFile::Writer::open_direct(int dir, const std::string& file, int flags, const char* what) {
    // A pipe with no reader or a device that is not ready refuses at once
    // instead of holding the window; the writes then wait as usual.
    flags |= O_WRONLY | O_NONBLOCK;
    fd = dir == AT_FDCWD ? sys().open(file.c_str(), flags, 0666, file)
                         : sys().openat(dir, file.c_str(), flags | O_NOFOLLOW, 0666, target.path);
    if (fd < 0) throw EInOutError(io_message(what, path, errno));
    const int fl = sys().fcntl(fd, F_GETFL, 0, {});
    if (fl >= 0) (void)sys().fcntl(fd, F_SETFL, fl & ~O_NONBLOCK, {});
    struct stat st {};
    if (sys().fstat(fd, &st, {}) == 0 && !S_ISREG(st.st_mode)) {
        // A pipe whose reader goes is an error of the write, not the end of the program.
        static const bool ignored = (std::signal(SIGPIPE, SIG_IGN), true);
        (void)ignored;
    }
    buffer.reserve(kBuffer);
}

void TextFile::Writer::open_in_place() {
    way = InPlace;
    // No O_CREAT: the file exists, and a sticky folder refuses O_CREAT on
    // another user's file even where the file may be written.
    fd = sys().openat(target.folder.fd, target.name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK, 0,
                      target.path);
    if (fd < 0) throw error("Cannot open file for writing", errno);
}

void TextFile::Writer::drain() {
    const std::string& file = way == Replacing ? temp : path;
    const int err = write_all(fd, buffer.data(), buffer.size(), -1, file, &written, path);
    buffer.clear();
    if (err != 0) {
        failed = true;
        throw error("Cannot write to file", err);
    }
}

void TextFile::Writer::close_direct() {
    drain();
    const int d = fd;
    fd = -1;
    if (sys().close(d, path) != 0) throw error("Cannot close file", errno);
}

void TextFile::Writer::close_replacing() {
    drain();
    // All of it on the disk, and all of it there, before it counts.
    struct stat st {};
    if (sys().fsync(fd, temp) != 0) throw error("Cannot write to file", errno);
    if (sys().fstat(fd, &st, temp) != 0) throw error("Cannot write to file", errno);
    if (st.st_size != written) throw error("Cannot write to file", EIO);
    // The second descriptor holds the lock until after the rename, so that no
    // other save takes the file for one left behind.
    const char* what = nullptr;
    if (const int err = close_keeping_second(fd, temp, what)) throw error(what, err);
    // The mode last, and synced with the rest: until now the new file was
    // open to its owner alone.
    const Folder& folder = target.folder;
    const mode_t mode = existed ? old.st_mode & 07777 : created_mode();
    int err = sys().fchmod(fd, mode, temp) == 0 ? 0 : errno;
    bool refusal = err != 0 && refused(err);
    if (err == 0 && sys().fsync(fd, temp) != 0) err = errno;
    if (err == 0) {
        if (sys().renameat(work().fd, entry.c_str(), folder.fd, target.name.c_str(), target.path) ==
            0) {
            entry.clear();
            temp.clear();
            remove_room(folder, room_entry, room);
            room_entry.clear();
            if (const int e = sync_folder(folder))
                throw error("Cannot sync the folder of file", e, Outcome::Written);
            // Whoever could change the folder could have put something else
            // under the name meanwhile: the save says so. Another save of
            // the file may have taken its place since, with a file as this
            // one (regular, of one name, of the same owner and group).
            struct stat now {};
            const bool held =
                names_file(folder.fd, target.name, fd) ||
                (sys().fstatat(folder.fd, target.name.c_str(), &now, AT_SYMLINK_NOFOLLOW, {}) ==
                     0 &&
                 sys().fstat(fd, &st, {}) == 0 && S_ISREG(now.st_mode) && now.st_nlink == 1 &&
                 now.st_uid == st.st_uid && now.st_gid == st.st_gid);
            sys().close(fd, {});
            fd = -1;
            if (!held)
                throw error("Cannot write to file", 0, Outcome::Elsewhere, "",
                            "the name does not hold the file written after it took the old "
                            "one's place");
            return;
        }
        err = errno;
        refusal = rename_refused(err);
    }
    if (!existed || !refusal) throw error("Cannot write to file", err);
    // The folder took the new file but will not let it take the old one's
    // place: its bytes go in place.
    if (const int e = read_all(fd, size_t(written), buffer, temp))
        throw error("Cannot read from file", e);
    if (buffer.size() != size_t(written)) throw error("Cannot read from file", EIO);
    drop_temp();
    written = 0;
    open_in_place();
    close_in_place();
}

// Keeps `bytes` in a synced file of this save's own, beside the target or in
// the user's cache folder (`copy_folder`, named `copy_entry` there); 0, or
// the error of the last place tried, with `why` saying what keeps the cache
// folder from use when that was the last. The copy shares the target's bytes
// where the file system can (`shared`), and takes no room then. It is written
// under the name of an unfinished file and takes its own name only once all
// of it is on the disk, its folder synced, so that a copy found is always
// whole.
int TextFile::Writer::keep_copy(const std::string& bytes, Folder& copy_folder,
                                std::string& copy_entry, int& copy_fd, bool& shared,
                                std::string& why) const {
    const std::string& name = target.name;
    int err = 0;
    for (int place = 0; place < 2; ++place) {
        // The cache folder is made only when the file's own folder takes no copy.
        std::string unusable;
        Folder folder;
        if (place == 0 && !target.folder.keeps_names()) {
            const int d = sys().fcntl(target.folder.fd, F_DUPFD_CLOEXEC, 0, {});
            if (d < 0) {
                err = errno;
                continue;
            }
            folder = Folder(d, target.folder.path);
            folder.unreadable = target.folder.unreadable;
        } else if (place == 1) {
            folder = open_cache_folder(true, &unusable);
        }
        const std::string lead = place == 0 ? "." : cache_lead(target.path);
        if (!unusable.empty()) {
            why = (err != 0 ? std::string(std::strerror(err)) + " beside it"
                            : std::string("its folder lets no file go")) +
                  ", and " + unusable;
            err = EACCES;
        }
        if (!folder.open() || lead.empty()) continue;
        why.clear();
        if (place == 1) remove_left_behind(folder, lead, name, project_owner());
        std::string unfinished;
        copy_fd = create_own(folder, lead, name, kTempMark, kTempEnd, unfinished);
        if (copy_fd < 0) {
            err = errno;
            continue;
        }
        const std::string copy = folder.file(unfinished);
        // The copy is the file's owner's where it may be given: it holds what they saved.
        (void)sys().fchown(copy_fd, old.st_uid, old.st_gid, {});
        shared = sys().ioctl(copy_fd, FICLONE, reinterpret_cast<void*>(intptr_t(fd)), {}) == 0;
        long long copied = 0;
        err = shared ? 0 : write_all(copy_fd, bytes.data(), bytes.size(), 0, copy, &copied, copy);
        struct stat st {};
        if (err == 0 && sys().fsync(copy_fd, copy) != 0) err = errno;
        if (err == 0 && sys().fstat(copy_fd, &st, copy) != 0) err = errno;
        if (err == 0 && st.st_size != off_t(bytes.size())) err = EIO;
        copy_entry = unfinished;
        if (err == 0) {
            const std::string whole = own_prefix(folder.fd, lead, name, kCopyMark, kCopyEnd) +
                                      unique_letters() + kCopyEnd;
            if (sys().renameat(folder.fd, unfinished.c_str(), folder.fd, whole.c_str(),
                               folder.file(whole)) == 0) {
                copy_entry = whole;
                err = sync_folder(folder);
                if (err == 0) {
                    copy_folder = std::move(folder);
                    return 0;
                }
            } else {
                err = errno;
            }
        }
        (void)remove_own(folder, copy_entry, copy_fd);
        copy_entry.clear();
        sys().close(copy_fd, {});
        copy_fd = -1;
    }
    return err != 0 ? err : EACCES;
}

void TextFile::Writer::close_in_place() {
    const std::string& file = target.path;
    // One save at a time: a second one waits for this one to end.
    if (const int err = wait_for_lock(fd, LOCK_EX, file)) throw error("Cannot lock file", err);
    struct stat st {};
    if (sys().fstat(fd, &st, file) != 0) throw error("Cannot read from file", errno);
    std::string was;
    if (const int err = read_all(fd, size_t(st.st_size), was, file))
        throw error("Cannot read from file", err);
    Folder copy_folder;
    std::string copy_entry, why;
    int copy_fd = -1;
    bool shared = false;
    if (const int err = keep_copy(was, copy_folder, copy_entry, copy_fd, shared, why))
        throw error("Cannot keep a copy of file", err, Outcome::Kept, "", why);
    const std::string copy = copy_folder.file(copy_entry);
    const auto drop_copy = [&] {
        const int e = remove_own(copy_folder, copy_entry, copy_fd);
        sys().close(copy_fd, {});
        return e;
    };
    const std::string& now = buffer;
    // The room the new bytes take, now that the copy has taken its own: all
    // of them where an overwrite takes room (the copy shares the old bytes,
    // or the disk copies on write), else what goes past the old end. A disk
    // without it leaves the file untouched, where a write that failed part-way
    // could not always put the old bytes back.
    const bool anew = shared || copies_on_write(fd);
    const size_t more = anew ? now.size() : now.size() - std::min(now.size(), was.size());
    const char* what = "Cannot write to file";
    int err = room_for(fd, more, anew, file);
    if (err != 0) {
        (void)drop_copy();
        throw error(what, err);
    }
    // First the room: the new bytes past the old end. Then the rest over the
    // old bytes, all of it synced before the file is cut to its new size.
    if (now.size() > was.size())
        err = write_all(fd, now.data() + was.size(), now.size() - was.size(), off_t(was.size()),
                        file, &written, path);
    if (err == 0)
        err = write_all(fd, now.data(), std::min(now.size(), was.size()), 0, file, &written, path);
    if (err == 0 && sys().fsync(fd, file) != 0) err = errno;
    if (err == 0 && now.size() < was.size()) {
        if (sys().ftruncate(fd, off_t(now.size()), file) != 0 || sys().fsync(fd, file) != 0)
            err = errno;
    }
    if (err == 0) err = close_keeping_second(fd, file, what);
    if (err != 0) {
        failed = true;
        // The old bytes back, synced, then the file itself says whether it holds them.
        (void)write_all(fd, was.data(), was.size(), 0, file, nullptr, path);
        (void)sys().ftruncate(fd, off_t(was.size()), file);
        const bool synced = sys().fsync(fd, file) == 0;
        const Check check = holds(fd, was, file);
        if (synced && check == Check::Holds) {
            const bool dropped = drop_copy() == 0;
            throw error(what, err, Outcome::Kept, dropped ? "" : copy);
        }
        sys().close(copy_fd, {}); // the copy stays: it is the project as it was
        throw error(what, err,
                    synced && check == Check::Unread ? Outcome::Unchecked : Outcome::Lost, copy);
    }
    sys().close(fd, {}); // all of it is synced: this close has nothing left to say
    fd = -1;
    // The save is whole: the copy goes, whatever a look at it says.
    err = drop_copy();
    if (err != 0) throw error("Cannot remove the copy of file", err, Outcome::CopyStays, copy);
}

TextFile::TextFile() = default;

TextFile::~TextFile() {
    if (f_) f_->close(); // errors at this point have nobody to go to
    // An unclosed writer is closed by its own destructor.
}

void TextFile::open_direct(int flags, const char* what) {
    if (f_ || w_) CloseFile();
    auto w = std::make_unique<Writer>(path_);
    w->open_direct(AT_FDCWD, path_, flags, what);
    w_ = std::move(w);
}

void TextFile::Rewrite() {
    open_direct(O_CREAT | O_TRUNC, "Cannot create file");
}

void TextFile::Append() {
    open_direct(O_CREAT | O_APPEND, "Cannot open file for appending");
}

void TextFile::Replace() {
    if (f_ || w_) CloseFile();
    auto w = std::make_unique<Writer>(path_);
    w->choose_way();
    w_ = std::move(w);
}

void TextFile::WriteLn(const std::string& line) {
    if (!w_) throw EInOutError("File not open for output \"" + path_ + "\"");
    Writer& w = *w_;
    if (w.failed) throw w.error("Cannot write to file", 0);
    w.buffer.append(line);
    w.buffer.append("\r\n", 2);
    // In place, nothing goes out before close: the old bytes stay whole until
    // all of the new ones are known.
    if (w.way != Writer::InPlace && w.buffer.size() >= kBuffer) w.drain();
}

void TextFile::close_writer() {
    // The writer leaves this object whatever happens; its destructor closes
    // the descriptor and removes an unfinished replacement.
    std::unique_ptr<Writer> w = std::move(w_);
    if (w->failed) throw w->error("Cannot write to file", 0);
    switch (w->way) {
    case Writer::Direct:
        w->close_direct();
        break;
    case Writer::Replacing:
        w->close_replacing();
        break;
    case Writer::InPlace:
        w->close_in_place();
        break;
    }
}
