// The .exe's terminate handler. The C++ library's default one prints the type
// of the exception that escaped, which pulls in the symbol demangler (a
// quarter of the file), and a GUI program has nowhere to print it. Defining
// the default handler here keeps the library's, and the demangler, out of the
// link. It has to be an object of the program itself: a member of a static
// library is linked only once something has asked for one of its symbols.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {
void __verbose_terminate_handler() {
    std::abort();
}
}  // namespace __gnu_cxx
