// What compiled C++ needs from a runtime without a heap or exceptions.
#include <cstddef>
#include <cstdlib>

extern "C" {
void *__dso_handle = nullptr;

// Static objects are never destroyed: a DOS program ends by int 21h 4Ch
// and a resident one never ends.
int __cxa_atexit(void (*)(void *), void *, void *)
{
    return 0;
}

void __cxa_pure_virtual()
{
    abort();
}
}

// Deleting destructors of classes with virtual destructors refer to these;
// nothing is ever allocated.
void operator delete(void *p) noexcept
{
    if (p != nullptr)
        abort();
}
void operator delete(void *p, std::size_t) noexcept
{
    operator delete(p);
}
