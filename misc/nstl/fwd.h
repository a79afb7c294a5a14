#pragma once
// Forward declarations of the program's own containers.
namespace nstl
{
template <class TChar> class basic_string;
using string = basic_string<char>;
using wstring = basic_string<char16_t>; // wide text is UTF-16
template <class T> class vector;
template <class T> class list;
template <class TFirst, class TSecond> struct pair;
template <class TKey> struct hash;
template <class TKey> struct equal_to;
template <class TKey, class TValue, class THash = hash<TKey>, class TEqual = equal_to<TKey>> class hash_map;
} // namespace nstl

template <class T> class CArray2D;
