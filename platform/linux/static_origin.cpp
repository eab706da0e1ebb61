// Linked into the fully static program only.
//
// The C library's start-up of a static program asks the kernel for the
// program's own path, a readlink of /proc/self/exe, so that a library loaded
// later at run time could be found beside it ($ORIGIN). This program loads
// nothing at run time, and in a process that has just been started that
// readlink is the start-up's slowest call: the kernel makes the process's
// /proc entry for it. An origin of (char *) -1 is the library's own answer
// for one that is not known.
extern "C" const char *_dl_get_origin();

extern "C" const char *_dl_get_origin()
{
    return reinterpret_cast<const char *>(-1);
}
