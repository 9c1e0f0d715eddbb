// Empty stand-ins for methods that the windows already call and whose owners
// have not written them yet; each owner deletes its line with the real one.
#include "view/main.h"
