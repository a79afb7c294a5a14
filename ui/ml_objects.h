#pragma once
// The laid-out objects of mark-up text: runs of characters (words and
// spaces), tab stops and floating images, the quads they draw and the view
// they draw through. All lengths are float screen pixels.
#include <cstdint>

#include "fileio/resource_db.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "misc/vectors.h"
#include "ui/ml_format.h"
#include "ui/ml_stream.h"

namespace NUI
{
// One textured rectangle: destination, source rectangle in texels, colour.
struct SMLQuad
{
	float x = 0, y = 0, w = 0, h = 0;
	float srcLeft = 0, srcTop = 0, srcRight = 0, srcBottom = 0;
	uint32_t colour = 0;
};

// Where laid-out text is drawn: the 2D view implements it.
class IMLView
{
public:
	virtual ~IMLView() = default;
	virtual void DrawRects(CObjectBase *textureNode, const nstl::vector<SMLQuad> &quads, const CVec2 &position,
		const CTRect<float> &clip) = 0;
	virtual void DrawRecordRects(NDb::CResource *texture, const nstl::vector<SMLQuad> &quads, const CVec2 &position,
		const CTRect<float> &clip) = 0;
};

class IMLObject;

// The state of one Layout pass.
struct SMLLineState
{
	float y = 0;
	float widest = 0;
	float lineWidth = 0;
	float lineHeight = 0;
	float previousHeight = 0;
	float leftMargin = 0;
	float leftFloatBottom = -1;
	float rightMargin = 0;
	float rightFloatBottom = -1;
	nstl::vector<IMLObject *> line;
	nstl::vector<IMLObject *> leftFloats;
	nstl::vector<IMLObject *> rightFloats;
};

class IMLObject : public CObjectBase
{
public:
	virtual void Measure() = 0;
	virtual void PrepareLine(const SMLLineState &) {}
	CVec2 GetSize() const { return size; }
	const SMLFormat &GetFormat() const { return format; }
	virtual void SetFormat(const SMLFormat &value) { format = value; }
	CVec2 GetPosition() const { return position; }
	void SetPosition(float x, float y) { position = CVec2(x, y); }
	virtual void Draw(IMLView *, const CVec2 &, const CTRect<float> &) {}
	virtual void AddRects(nstl::vector<CTRect<float>> *, const CVec2 &, const CTRect<float> &) {}

protected:
	SMLFormat format;
	CVec2 size;
	CVec2 position;
};

// A run of characters of the stream: a word or a run of spaces.
class CMLTextObject : public IMLObject
{
	OBJECT_BASIC_METHODS(CMLTextObject);

public:
	static constexpr uint32_t CLASS_ID = 0xB0829160;

	CMLTextObject() { size = CVec2(20, 20); }
	CMLTextObject(CMLStream *stream, int32_t start, int32_t length);

	void Measure() override;
	void Draw(IMLView *view, const CVec2 &origin, const CTRect<float> &clip) override;
	void AddRects(nstl::vector<CTRect<float>> *rects, const CVec2 &origin, const CTRect<float> &clip) override;
	int Serialize(IBinSaver &saver) override;

	const nstl::vector<float> &GetRightEdges() const { return rightEdges; }
	const nstl::vector<SMLQuad> &GetGlyphQuads() const { return glyphQuads; }
	const nstl::vector<SMLQuad> &GetOutlineQuads() const { return outlineQuads; }
	int32_t GetLength() const { return nLength; }
	int32_t GetStart() const { return nStart; }

private:
	int32_t nLength = 0;
	int32_t nStart = 0;
	CPtr<CMLStream> pStream;
	nstl::vector<float> rightEdges;
	nstl::vector<SMLQuad> glyphQuads;
	nstl::vector<SMLQuad> outlineQuads;
	CObj<CObjectBase> pTextureNode;
};

// A tab stop: as wide as the distance to the next multiple of four
// character widths beyond the line's width.
class CMLTabObject : public IMLObject
{
	OBJECT_BASIC_METHODS(CMLTabObject);

public:
	static constexpr uint32_t CLASS_ID = 0xB3716160;

	void Measure() override {}
	void PrepareLine(const SMLLineState &state) override;
	int Serialize(IBinSaver &saver) override;
};

// A picture; floats at the side its wrap side names.
class CMLImageObject : public IMLObject
{
	OBJECT_BASIC_METHODS(CMLImageObject);

public:
	static constexpr uint32_t CLASS_ID = 0xB0829161;

	CMLImageObject() = default;
	// texture: a texture record (the picture's size is its width and height).
	CMLImageObject(NDb::CResource *texture, int32_t textureWidth, int32_t textureHeight, int32_t width, int32_t height,
		int32_t border, int32_t wrapSide);

	void Measure() override;
	void SetFormat(const SMLFormat &value) override;
	void Draw(IMLView *view, const CVec2 &origin, const CTRect<float> &clip) override;
	void AddRects(nstl::vector<CTRect<float>> *rects, const CVec2 &origin, const CTRect<float> &clip) override;
	int Serialize(IBinSaver &saver) override;

private:
	int32_t nBorder = 0;
	int32_t nWidth = -1;
	int32_t nHeight = -1;
	int32_t nWrapSide = 0;
	int32_t nTextureWidth = 0;
	int32_t nTextureHeight = 0;
	SMLQuad quad;
	CPtr<NDb::CResource> pTexture;
};
} // namespace NUI
