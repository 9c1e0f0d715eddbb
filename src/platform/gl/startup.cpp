#include "platform/gl/startup.h"

#include <cfenv>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Exception mask bits: MXCSR bits 7 to 12; x87 control word bits 0 to 5. Both in the
// order invalid, denormal, division by zero, overflow, underflow, precision.
constexpr unsigned kMxcsrMasks = 0x1F80;
constexpr unsigned short kX87Masks = 0x003F;

unsigned short X87ControlWord() {
    unsigned short word = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
    return word;
}

void SetX87ControlWord(unsigned short word) {
    __asm__ __volatile__("fldcw %0" : : "m"(word));
}
#endif

} // namespace

void MaskFloatingPointExceptions() {
    std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__) || defined(__i386__)
    // FE_ALL_EXCEPT leaves out the denormal exception, so set the mask bits directly.
    __asm__ __volatile__("fnclex");
    SetX87ControlWord(static_cast<unsigned short>(X87ControlWord() | kX87Masks));
    _mm_setcsr((_mm_getcsr() | kMxcsrMasks) & ~0x3Fu); // masks on, sticky flags off
#elif defined(__GLIBC__)
    fedisableexcept(FE_ALL_EXCEPT);
#endif
}

bool FloatingPointExceptionsMasked() {
#if defined(__x86_64__) || defined(__i386__)
    return (_mm_getcsr() & kMxcsrMasks) == kMxcsrMasks &&
           (X87ControlWord() & kX87Masks) == kX87Masks;
#elif defined(__GLIBC__)
    return fegetexcept() == 0;
#else
    return true;
#endif
}
