#pragma once
// A background that shows a pixel array code fills at run time, through a
// texture node that copies the pixels into a power-of-two texture when they
// change.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "gfx/texture.h"
#include "misc/nstl/array2d.h"
#include "widgets/background.h"

namespace NWidgets
{
class CBackgroundMutableTexture : public CBackground
{
	OBJECT_BASIC_METHODS(CBackgroundMutableTexture);

public:
	static constexpr uint32_t CLASS_ID = 0x19117340;

	// The pixel node: the array and a changed flag.
	class CTextureData : public CPtrFuncBase<NGfx::CTexture>
	{
		OBJECT_BASIC_METHODS(CTextureData);

	public:
		// Our own id, so that saved games keep the pixels.
		static constexpr uint32_t CLASS_ID = 0x19117341;

		// Takes the pixels, drops the texture, marks the node changed.
		void SetPixels(const CArray2D<uint32_t> &values);
		void Clear() { pixels.Clear(); }
		const CArray2D<uint32_t> &GetPixels() const { return pixels; }
		bool IsChanged() const { return bChanged; }

		bool NeedUpdate() override { return bChanged; }
		void Recalc() override;
		int Serialize(IBinSaver &saver) override;

	private:
		uint8_t bChanged = 0;
		CArray2D<uint32_t> pixels;
	};

	CBackgroundMutableTexture();
	CBackgroundMutableTexture(const CBackgroundMutableTexture &) = default;

	void SetPixels(const CArray2D<uint32_t> &values);
	// Frees the node's pixels: nothing is drawn until new ones come.
	void Clear();
	void Draw(NUI::IUIVisitor *visitor) override;
	CTextureData *GetPixelNode() const { return pPixels.GetPtr(); }

	int Serialize(IBinSaver &saver) override;

private:
	CObj<CTextureData> pPixels;
};

// The next power of two not below value (at least 1).
int32_t NextPowerOfTwo(int32_t value);
} // namespace NWidgets
