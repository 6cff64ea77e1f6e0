// How the .exe ends when the C++ library gives up: it aborts, and brings in
// nothing of the library's for it. It has to be an object of the program
// itself: a member of a static library is linked only once something has
// asked for one of its symbols.
//
// The linker keeps every function of an archive member it pulls in (each
// has a .pdata entry, and those are all kept), so one symbol costs the whole
// member. The library's default terminate handler prints the type of the
// exception that escaped, which pulls in the symbol demangler (a quarter of
// the file), and a GUI program has nowhere to print it. The library's
// std::__throw_* helpers, which its containers call when a size is out of
// range, all live in one member that constructs every standard exception;
// those carry their message in a reference-counted string whose member (and,
// from GCC 14 on, std::random_device and std::system_error behind it) adds
// 33 to 45 KB. Nothing in the program catches an exception, so a throw from
// these helpers would end in std::terminate anyway: here they go there at
// once. Defining all of them keeps that member out; should a library add a
// helper that something calls, the member comes back and the link fails
// with a duplicate definition instead of the .exe growing unseen.
#include <cstdlib>
#include <exception>
#include <string>

namespace __gnu_cxx {
void __verbose_terminate_handler() {
    std::abort();
}
}  // namespace __gnu_cxx

namespace std {
void __throw_bad_exception() {
    std::terminate();
}
void __throw_bad_alloc() {
    std::terminate();
}
void __throw_bad_array_new_length() {
    std::terminate();
}
void __throw_bad_cast() {
    std::terminate();
}
void __throw_bad_typeid() {
    std::terminate();
}
void __throw_logic_error(const char*) {
    std::terminate();
}
void __throw_domain_error(const char*) {
    std::terminate();
}
void __throw_invalid_argument(const char*) {
    std::terminate();
}
void __throw_length_error(const char*) {
    std::terminate();
}
void __throw_out_of_range(const char*) {
    std::terminate();
}
void __throw_out_of_range_fmt(const char*, ...) {
    std::terminate();
}
void __throw_runtime_error(const char*) {
    std::terminate();
}
void __throw_range_error(const char*) {
    std::terminate();
}
void __throw_overflow_error(const char*) {
    std::terminate();
}
void __throw_underflow_error(const char*) {
    std::terminate();
}
}  // namespace std
