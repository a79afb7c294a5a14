#pragma once
// Render-target sets and named textures. Render targets are square
// default-pool textures made again after every device reset. Each
// (size, format kind) has a set of buffers, filled at each restoration with
// as many buffers as named targets of that key were requested; a set hands a
// buffer to whoever asks, taking back the least recently used one when all
// are taken (the previous user's texture is then destroyed). Named textures
// give every requested target a stable name through which scene code finds
// its current texture.
#include <cstdint>

#include "gfx/gfx_device.h"
#include "gfx/texture.h"
#include "misc/nstl/list.h"
#include "misc/nstl/string.h"

namespace NGfx
{
template <class THolder, class TTexture> class CLRUBuffersSet : public CObjectBase
{
public:
	struct SEntry
	{
		CPtr<THolder> holder;
		CHeldObj<TTexture> texture;
	};

	// A new texture over the least recently used buffer, or null when the set
	// is empty or every buffer was used in this or the previous frame.
	TTexture *Get()
	{
		uint32_t best = GetResourceFrame() - 1;
		SEntry *chosen = nullptr;
		for (SEntry &entry : entries)
		{
			if (!IsValid(entry.texture))
			{
				chosen = &entry;
				break;
			}
			const uint32_t lastUse = GetLastUse(entry.texture.GetPtr());
			if (lastUse < best)
			{
				chosen = &entry;
				best = lastUse;
			}
		}
		if (chosen == nullptr)
			return nullptr;
		TTexture *texture = MakeTextureOver(chosen->holder.GetPtr());
		// Dropping the old texture's reference destroys it for its user.
		chosen->texture = texture;
		MarkUsed(texture);
		return texture;
	}
	void Add(THolder *holder)
	{
		SEntry entry;
		entry.holder = holder;
		entries.push_back(entry);
	}
	// count buffers of size x size, one level, of the format kind.
	void Preallocate(int32_t count, int32_t size, int32_t formatKind)
	{
		for (int32_t i = 0; i < count; ++i)
			Add(MakeHolder(size, formatKind));
	}
	// Forgets the textures that were destroyed.
	void DropDestroyed()
	{
		for (SEntry &entry : entries)
		{
			if (entry.texture.GetPtr() != nullptr && !IsValid(entry.texture))
				entry.texture = nullptr;
		}
	}
	int32_t GetCount() const { return int32_t(entries.size()); }
	const nstl::list<SEntry> &GetEntries() const { return entries; }

protected:
	virtual TTexture *MakeTextureOver(THolder *holder) = 0;
	virtual THolder *MakeHolder(int32_t size, int32_t formatKind) = 0;
	virtual uint32_t GetLastUse(TTexture *texture) = 0;
	virtual void MarkUsed(TTexture *texture) = 0;

private:
	nstl::list<SEntry> entries;
};

class CTextureBuffersSet : public CLRUBuffersSet<CTB, CTexture>
{
	OBJECT_NOCOPY_METHODS(CTextureBuffersSet);

protected:
	CTexture *MakeTextureOver(CTB *holder) override { return new CTexture(holder, 1); }
	CTB *MakeHolder(int32_t size, int32_t formatKind) override { return new CTB(size, size, 1, ToD3DFormat(formatKind), HOLDER_RENDER_TARGET); }
	uint32_t GetLastUse(CTexture *texture) override { return texture->GetLastUse(); }
	void MarkUsed(CTexture *texture) override { texture->Touch(); }
};

class CCubemapBufferSet : public CLRUBuffersSet<CCubeTB, CCubeTexture>
{
	OBJECT_NOCOPY_METHODS(CCubemapBufferSet);

protected:
	CCubeTexture *MakeTextureOver(CCubeTB *holder) override { return new CCubeTexture(holder); }
	CCubeTB *MakeHolder(int32_t size, int32_t formatKind) override { return new CCubeTB(size, 1, ToD3DFormat(formatKind), true); }
	uint32_t GetLastUse(CCubeTexture *texture) override { return texture->GetLastUse(); }
	void MarkUsed(CCubeTexture *texture) override { texture->SetLastUse(GetResourceFrame()); }
};

// The sets by (size, format kind); a set is made empty on first lookup.
CTextureBuffersSet *GetTextureBuffersSet(int32_t size, int32_t formatKind);
CCubemapBufferSet *GetCubemapBufferSet(int32_t size, int32_t formatKind);
// Releases every set (before a reset).
void ClearBuffersSets();
// Forgets destroyed textures in every set (each frame step).
void DropDestroyedFromBuffersSets();
// Fills the sets from the target set's counts (each restoration).
void PreallocateBuffersSets(const STargetSet &targets);

// Names the requested targets (dropping their textures) and counts them by
// (size, format kind) into the target set.
void RegisterNamedTargets(const SDisplayMode &requests, STargetSet *set);
// The current texture of a named target: made again from its set when it
// was destroyed; null for an unknown name or when no buffer is free this frame.
CTexture *FindNamedTexture(const char *name);
CCubeTexture *FindNamedCubeTexture(const char *name);

// What scene code keeps of a named texture.
struct SNamedTexture
{
	CObj<CTexture> texture;
	nstl::string name;
};
struct SNamedCubeTexture
{
	CObj<CCubeTexture> texture;
	nstl::string name;
};
// The handle's texture, looked up again when it was destroyed.
CTexture *GetNamedTexture(SNamedTexture *handle);
CCubeTexture *GetNamedCubeTexture(SNamedCubeTexture *handle);
} // namespace NGfx
