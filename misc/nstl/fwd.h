#pragma once
// Forward declarations of the program's own containers.
namespace nstl
{
template <class TChar> class basic_string;
using string = basic_string<char>;
using wstring = basic_string<char16_t>; // wide text is UTF-16
template <class T> class vector;
template <class T> class list;
template <class TKey, class TValue, class THash, class TEqual> class hash_map;
} // namespace nstl
