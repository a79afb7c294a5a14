#pragma once
// Two-dimensional array: one row-major block of width * height elements and
// a table of row pointers, so a[y][x] is element x of row y.
#include "misc/nstl/fwd.h"
#include <cstddef>

template <class T> class CArray2D
{
	T *data = nullptr;
	T **rows = nullptr;
	int width = 0;
	int height = 0;

public:
	CArray2D() = default;
	CArray2D(int xSize, int ySize) { SetSizes(xSize, ySize); }
	CArray2D(const CArray2D &src) { CopyFrom(src); }
	~CArray2D() { Free(); }
	CArray2D &operator=(const CArray2D &src)
	{
		if (this != &src)
		{
			Free();
			CopyFrom(src);
		}
		return *this;
	}

	// Nothing when the sizes are unchanged; otherwise new storage with
	// unspecified contents.
	void SetSizes(int xSize, int ySize)
	{
		if (xSize == width && ySize == height)
			return;
		Free();
		Allocate(xSize, ySize);
	}
	void Clear() { Free(); }
	void FillEvery(const T &value)
	{
		for (int i = 0; i < width * height; ++i)
			data[i] = value;
	}

	int GetSizeX() const { return width; }
	int GetSizeY() const { return height; }
	T *operator[](int y) { return rows[y]; }
	const T *operator[](int y) const { return rows[y]; }
	T &Get(int x, int y) { return rows[y][x]; }
	const T &Get(int x, int y) const { return rows[y][x]; }
	// Whether (x, y) lies inside the array.
	bool IsInside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
	T *GetData() { return data; }
	const T *GetData() const { return data; }

private:
	void Allocate(int xSize, int ySize)
	{
		if (xSize <= 0 || ySize <= 0)
			return;
		width = xSize;
		height = ySize;
		data = new T[static_cast<std::size_t>(xSize) * static_cast<std::size_t>(ySize)];
		rows = new T *[ySize];
		for (int y = 0; y < ySize; ++y)
			rows[y] = data + static_cast<std::size_t>(y) * static_cast<std::size_t>(xSize);
	}
	void Free()
	{
		delete[] data;
		delete[] rows;
		data = nullptr;
		rows = nullptr;
		width = height = 0;
	}
	// Copying an empty array (no row table) leaves all four fields zero.
	void CopyFrom(const CArray2D &src)
	{
		if (src.rows == nullptr)
			return;
		Allocate(src.width, src.height);
		for (int i = 0; i < width * height; ++i)
			data[i] = src.data[i];
	}
};
