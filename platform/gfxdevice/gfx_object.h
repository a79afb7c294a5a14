#pragma once
// Reference counting of the device layer's objects. Every object the device
// layer hands out (the device-creation object, the device, its resources)
// starts with one reference owned by the caller that received it; AddRef
// and Release change the count, and the object deletes itself when the count
// reaches zero. A getter that returns an object (GetSurfaceLevel,
// GetRenderTarget, ...) adds a reference for the caller. TGfxPtr holds one
// reference and releases it. Surfaces that belong to a texture share the
// texture's count: holding one keeps the texture alive.
#include <cstdint>
#include <utility>

namespace NGfxDevice
{
class IGfxObject
{
public:
	IGfxObject() = default;
	IGfxObject(const IGfxObject &) = delete;
	IGfxObject &operator=(const IGfxObject &) = delete;

	// Virtual so that an object living inside another (a texture's level
	// surfaces) can share its container's count.
	virtual uint32_t AddRef() { return ++references; }
	virtual uint32_t Release()
	{
		const uint32_t left = --references;
		if (left == 0)
			delete this;
		return left;
	}
	uint32_t GetRefCount() const { return references; }

protected:
	virtual ~IGfxObject() = default;

private:
	uint32_t references = 1;
};

// An owning pointer to a device-layer object. Attach takes over a reference
// the caller already holds (what the Create calls return); assignment from a
// raw pointer adds one.
template <class T>
class TGfxPtr
{
public:
	TGfxPtr() = default;
	TGfxPtr(T *object) : pointer(object)
	{
		if (pointer != nullptr)
			pointer->AddRef();
	}
	TGfxPtr(const TGfxPtr &other) : TGfxPtr(other.pointer) {}
	TGfxPtr(TGfxPtr &&other) noexcept : pointer(other.pointer) { other.pointer = nullptr; }
	~TGfxPtr() { Reset(); }

	TGfxPtr &operator=(const TGfxPtr &other)
	{
		// Take the new reference before dropping the old one.
		if (other.pointer != nullptr)
			other.pointer->AddRef();
		Reset();
		pointer = other.pointer;
		return *this;
	}
	TGfxPtr &operator=(TGfxPtr &&other) noexcept
	{
		if (this != &other)
		{
			Reset();
			pointer = other.pointer;
			other.pointer = nullptr;
		}
		return *this;
	}
	TGfxPtr &operator=(T *object) { return *this = TGfxPtr(object); }

	// Takes over one reference the caller holds.
	void Attach(T *object)
	{
		Reset();
		pointer = object;
	}
	// Gives up the held reference without releasing it.
	T *Detach() { return std::exchange(pointer, nullptr); }
	void Reset()
	{
		if (pointer != nullptr)
			std::exchange(pointer, nullptr)->Release();
	}
	// Releases what is held and returns the slot for a Create call to fill.
	T **GetAddressForWrite()
	{
		Reset();
		return &pointer;
	}

	T *Get() const { return pointer; }
	T *operator->() const { return pointer; }
	T &operator*() const { return *pointer; }
	explicit operator bool() const { return pointer != nullptr; }
	bool operator==(const TGfxPtr &other) const { return pointer == other.pointer; }
	bool operator==(const T *other) const { return pointer == other; }

private:
	T *pointer = nullptr;
};
} // namespace NGfxDevice
