// The reference-counted std::string of the old ABI, compiled here for the 486: libstdc++ keeps the
// message of std::runtime_error and std::logic_error in one, and its own copy (cow-string-inst.o,
// compiled for the i686) allocates with CMOV. Instantiated here, in an object linked before the
// library, the members are taken from here and the library's copy is left out.
#if _GLIBCXX_USE_CXX11_ABI
#error "cow_string.cpp must be compiled with -D_GLIBCXX_USE_CXX11_ABI=0"
#endif
#include <string>

template class std::basic_string<char>;
