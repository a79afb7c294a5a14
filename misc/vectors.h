#pragma once
// Small value types shared by every system: float vectors of two, three and
// four components, and integer points and rectangles of the interface. They
// are plain aggregates of fixed-width fields, so raw copies of them are the
// same on every platform (a CVec3 is always twelve bytes).
#include <cmath>

struct CVec2
{
	float x = 0;
	float y = 0;

	constexpr CVec2() = default;
	constexpr CVec2(float _x, float _y) : x(_x), y(_y) {}

	CVec2 &operator+=(const CVec2 &a) { x += a.x; y += a.y; return *this; }
	CVec2 &operator-=(const CVec2 &a) { x -= a.x; y -= a.y; return *this; }
	CVec2 &operator*=(float f) { x *= f; y *= f; return *this; }
};

inline CVec2 operator+(const CVec2 &a, const CVec2 &b) { return CVec2(a.x + b.x, a.y + b.y); }
inline CVec2 operator-(const CVec2 &a, const CVec2 &b) { return CVec2(a.x - b.x, a.y - b.y); }
inline CVec2 operator-(const CVec2 &a) { return CVec2(-a.x, -a.y); }
inline CVec2 operator*(const CVec2 &a, float f) { return CVec2(a.x * f, a.y * f); }
inline CVec2 operator*(float f, const CVec2 &a) { return a * f; }
inline bool operator==(const CVec2 &a, const CVec2 &b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(const CVec2 &a, const CVec2 &b) { return !(a == b); }
inline float Dot(const CVec2 &a, const CVec2 &b) { return a.x * b.x + a.y * b.y; }

struct CVec3
{
	float x = 0;
	float y = 0;
	float z = 0;

	constexpr CVec3() = default;
	constexpr CVec3(float _x, float _y, float _z) : x(_x), y(_y), z(_z) {}

	CVec3 &operator+=(const CVec3 &a) { x += a.x; y += a.y; z += a.z; return *this; }
	CVec3 &operator-=(const CVec3 &a) { x -= a.x; y -= a.y; z -= a.z; return *this; }
	CVec3 &operator*=(float f) { x *= f; y *= f; z *= f; return *this; }
};

inline CVec3 operator+(const CVec3 &a, const CVec3 &b) { return CVec3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline CVec3 operator-(const CVec3 &a, const CVec3 &b) { return CVec3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline CVec3 operator-(const CVec3 &a) { return CVec3(-a.x, -a.y, -a.z); }
inline CVec3 operator*(const CVec3 &a, float f) { return CVec3(a.x * f, a.y * f, a.z * f); }
inline CVec3 operator*(float f, const CVec3 &a) { return a * f; }
inline bool operator==(const CVec3 &a, const CVec3 &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
// True when any component differs.
inline bool operator!=(const CVec3 &a, const CVec3 &b) { return a.x != b.x || a.y != b.y || a.z != b.z; }
inline float Dot(const CVec3 &a, const CVec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline CVec3 Cross(const CVec3 &a, const CVec3 &b)
{
	return CVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float Length2(const CVec3 &a) { return Dot(a, a); }
inline float Length(const CVec3 &a) { return std::sqrt(Length2(a)); }
// Scales to unit length; a zero vector stays zero instead of turning into NaNs.
inline void Normalize(CVec3 *a)
{
	const float len = Length(*a);
	if (len > 0)
		*a *= 1.0f / len;
}

// Four floats: a homogeneous point, a sphere (centre and radius in w), a plane
// (a, b, c, d) or a colour (red, green, blue, alpha, each 0 to 1).
struct CVec4
{
	float x = 0;
	float y = 0;
	float z = 0;
	float w = 0;

	constexpr CVec4() = default;
	constexpr CVec4(float _x, float _y, float _z, float _w) : x(_x), y(_y), z(_z), w(_w) {}
	constexpr CVec4(const CVec3 &v, float _w) : x(v.x), y(v.y), z(v.z), w(_w) {}

	CVec3 GetXYZ() const { return CVec3(x, y, z); }
	CVec4 &operator+=(const CVec4 &a) { x += a.x; y += a.y; z += a.z; w += a.w; return *this; }
	CVec4 &operator-=(const CVec4 &a) { x -= a.x; y -= a.y; z -= a.z; w -= a.w; return *this; }
	CVec4 &operator*=(float f) { x *= f; y *= f; z *= f; w *= f; return *this; }
};

inline CVec4 operator+(const CVec4 &a, const CVec4 &b) { return CVec4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline CVec4 operator-(const CVec4 &a, const CVec4 &b) { return CVec4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline CVec4 operator*(const CVec4 &a, float f) { return CVec4(a.x * f, a.y * f, a.z * f, a.w * f); }
inline CVec4 operator*(float f, const CVec4 &a) { return a * f; }
inline bool operator==(const CVec4 &a, const CVec4 &b)
{
	return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline bool operator!=(const CVec4 &a, const CVec4 &b) { return !(a == b); }
inline float Dot(const CVec4 &a, const CVec4 &b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// An integer point of the interface and the 2D scene (cells, pixels, virtual units).
template <class T> struct CTPoint
{
	T x = 0;
	T y = 0;

	constexpr CTPoint() = default;
	constexpr CTPoint(T _x, T _y) : x(_x), y(_y) {}

	friend CTPoint operator+(const CTPoint &a, const CTPoint &b) { return CTPoint(a.x + b.x, a.y + b.y); }
	friend CTPoint operator-(const CTPoint &a, const CTPoint &b) { return CTPoint(a.x - b.x, a.y - b.y); }
	friend bool operator==(const CTPoint &a, const CTPoint &b) { return a.x == b.x && a.y == b.y; }
	friend bool operator!=(const CTPoint &a, const CTPoint &b) { return !(a == b); }
};

// A rectangle as its four edges in the order left, top, right, bottom.
template <class T> struct CTRect
{
	T left = 0;
	T top = 0;
	T right = 0;
	T bottom = 0;

	constexpr CTRect() = default;
	constexpr CTRect(T _left, T _top, T _right, T _bottom) : left(_left), top(_top), right(_right), bottom(_bottom) {}

	T GetSizeX() const { return right - left; }
	T GetSizeY() const { return bottom - top; }

	friend bool operator==(const CTRect &a, const CTRect &b)
	{
		return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
	}
	friend bool operator!=(const CTRect &a, const CTRect &b) { return !(a == b); }
};
