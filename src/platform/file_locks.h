// The lock of a project file: a save in place holds it exclusively from
// before its first byte to after its last, "Abrir" asks for it shared.
#pragma once

#include <string>

// Locks the file, `op` LOCK_EX for a write in place and LOCK_SH for a read
// ("Abrir"), waiting a little for a save in place that holds it, as long as
// one save waits for another (some 5 s); 0, or the error (EWOULDBLOCK when
// it is still held). A file system without locks is used unlocked.
int wait_for_lock(int fd, int op, const std::string& about);
