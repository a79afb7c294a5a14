/*
 * Measures and draws text runs, tabs and pictures. A text run holds a range of the stream; Measure
 * turns it into quads relative to the run's own corner, one right edge per character and a size.
 * The layout reads the size and sets the position, which Draw and AddRects add to the origin, so
 * both need Measure and a placed object first. A tab gets its width in PrepareLine, while its line
 * is being filled.
 */
#include "ui/ml_objects.h"

#include <cmath>

#include "misc/class_registry.h"
#include "ui/ml_font.h"
#include "ui/virtual_screen.h"

REGISTER_CLASS(NUI::CMLTextObject::CLASS_ID, NUI::CMLTextObject)
REGISTER_CLASS(NUI::CMLTabObject::CLASS_ID, NUI::CMLTabObject)
REGISTER_CLASS(NUI::CMLImageObject::CLASS_ID, NUI::CMLImageObject)

namespace NUI
{
namespace
{
constexpr char16_t TAB = 9;

// The nearest integer, ties to even, as the processor converts.
float NearestInteger(float value) { return std::nearbyint(value); }

int SerializeQuads(IBinSaver &saver, uint8_t id, nstl::vector<SMLQuad> *quads)
{
	saver.Add(id, quads);
	return 0;
}
} // namespace

CMLTextObject::CMLTextObject(CMLStream *stream, int32_t start, int32_t length)
	: nLength(length), nStart(start), pStream(stream)
{
	// Stays in force when Measure finds no font or stream and returns early.
	size = CVec2(20, 20);
}

void CMLTextObject::Measure()
{
	const float screenWidth = GetScreenSizeGlobal().x;
	const SMLResolvedFont font = ResolveMLFont(format.nMinSize, format.font.nSize, format.font.szFace);
	if (!font.IsValid() || !pStream)
		return;
	const IMLFont &metrics = *font.entry.pFont;
	const float scale = font.scale;
	glyphQuads.clear();
	outlineQuads.clear();
	rightEdges.clear();
	size.y = (metrics.GetHeight() + metrics.GetLineGap()) * scale;
	pTextureNode = font.entry.pTextureNode;
	// Outline sizes count 1024 units to the screen width: 2 units on a screen 1920 wide are 3.75
	// pixels.
	const float outline = static_cast<float>(format.nOutlineSize) * screenWidth / 1024.0f;
	// bForce removes the spacing made for the outline, not the outline itself.
	const float extra = format.bForce ? 0.0f : outline;
	float pen = 0;
	char16_t previous = 0;
	for (int32_t i = 0; i < nLength; ++i)
	{
		pStream->SetPosition(nStart + i);
		const char16_t ch = pStream->At(nStart + i);
		if (ch == TAB)
		{
			const float cell = (format.bForce ? 0.0f : 2 * outline) + metrics.GetCharWidth() * scale;
			if (cell == 0)
				break;
			// Goes to a multiple of four cells, counting from the nearest cell: with cells of 10,
			// a pen at 33 is at cell 3 and moves to 40, while one at 37 is at cell 4 and moves to
			// 80.
			float n = NearestInteger(pen / cell);
			n = std::trunc(n / 4 + 1) * 4;
			pen = n * cell;
		}
		else
		{
			const SMLGlyph glyph = GetMLGlyph(metrics, ch);
			pen += extra + (metrics.GetKerning(ch, previous) + glyph.advanceBefore) * scale;
			SMLQuad quad;
			quad.x = pen;
			quad.y = 0;
			quad.w = (glyph.right - glyph.left) * scale;
			quad.h = (glyph.bottom - glyph.top) * scale;
			quad.srcLeft = glyph.left;
			quad.srcTop = glyph.top;
			quad.srcRight = glyph.right;
			quad.srcBottom = glyph.bottom;
			quad.colour = format.nColour;
			glyphQuads.push_back(quad);
			if (format.nOutlineSize != 0)
			{
				// Eight shifted copies, one per side and corner, make the outline; they go in
				// their own list so that Draw can put them under the glyphs.
				const CVec2 offsets[8] = {CVec2(0, outline), CVec2(0, -outline), CVec2(outline, 0), CVec2(-outline, 0),
					CVec2(outline, outline), CVec2(outline, -outline), CVec2(-outline, outline), CVec2(-outline, -outline)};
				for (const CVec2 &offset : offsets)
				{
					SMLQuad shifted = quad;
					shifted.x += offset.x;
					shifted.y += offset.y;
					shifted.colour = format.nOutlineColour;
					outlineQuads.push_back(shifted);
				}
			}
			pen += glyph.advanceAfter * scale + extra;
		}
		// Tabs get an edge too but no quad, so edges match characters by index and quads need not.
		rightEdges.push_back(pen);
		previous = ch;
	}
	size.x = pen;
}

void CMLTextObject::Draw(IMLView *view, const CVec2 &origin, const CTRect<float> &clip)
{
	if (!view)
		return;
	const CVec2 at = origin + position;
	if (!outlineQuads.empty())
		view->DrawRects(pTextureNode.GetPtr(), outlineQuads, at, clip);
	view->DrawRects(pTextureNode.GetPtr(), glyphQuads, at, clip);
}

void CMLTextObject::AddRects(nstl::vector<CTRect<float>> *rects, const CVec2 &origin, const CTRect<float> &)
{
	// Edges 12 and 20 give rectangles spanning 0 to 12 and 12 to 20, so neighbouring characters
	// leave no gap between them.
	const float left = origin.x + position.x;
	const float top = origin.y + position.y;
	float previous = 0;
	for (float edge : rightEdges)
	{
		rects->push_back(CTRect<float>(left + previous, top, left + edge, top + size.y));
		previous = edge;
	}
}

int CMLTextObject::Serialize(IBinSaver &saver)
{
	saver.Add(1, &nLength);
	saver.Add(2, &nStart);
	saver.AddPtr(3, &pStream);
	saver.Add(4, &format);
	saver.Add(5, &size);
	saver.Add(6, &position);
	saver.Add(7, &rightEdges);
	SerializeQuads(saver, 8, &glyphQuads);
	SerializeQuads(saver, 9, &outlineQuads);
	saver.AddObj(10, &pTextureNode);
	return 0;
}

void CMLTabObject::PrepareLine(const SMLLineState &state)
{
	const SMLResolvedFont font = ResolveMLFont(format.nMinSize, format.font.nSize, format.font.szFace);
	size.y = state.previousHeight;
	if (!font.IsValid())
		return;
	const float stop = 4 * font.entry.pFont->GetCharWidth() * font.scale;
	// Written as a negation so that NaN is refused along with zero and negative stops.
	if (!(stop > 0))
		return;
	size.x = stop * (std::trunc(state.lineWidth / stop) + 1) - state.lineWidth;
}

int CMLTabObject::Serialize(IBinSaver &saver)
{
	saver.Add(1, &format);
	saver.Add(2, &size);
	saver.Add(3, &position);
	return 0;
}

CMLImageObject::CMLImageObject(NDb::CResource *texture, int32_t textureWidth, int32_t textureHeight, int32_t width,
	int32_t height, int32_t border, int32_t wrapSide)
	: nBorder(border), nWidth(width), nHeight(height), nWrapSide(wrapSide), nTextureWidth(textureWidth),
	  nTextureHeight(textureHeight), pTexture(texture)
{
}

// The wrap side overrides the flow of the running format, which is what makes the layout treat the
// picture as a float.
void CMLImageObject::SetFormat(const SMLFormat &value)
{
	format = value;
	if (nWrapSide != 0)
		format.nFlow = nWrapSide;
}

void CMLImageObject::Measure()
{
	if (!IsValid(pTexture) || nTextureWidth == 0 || nTextureHeight == 0)
	{
		size = CVec2();
		return;
	}
	// -1 means the texture's own size, decided separately for width and height.
	size.x = static_cast<float>(nWidth != -1 ? nWidth : nTextureWidth);
	size.y = static_cast<float>(nHeight != -1 ? nHeight : nTextureHeight);
	quad = SMLQuad();
	quad.w = size.x;
	quad.h = size.y;
	quad.srcLeft = 0;
	quad.srcTop = static_cast<float>(nTextureHeight);
	quad.srcRight = static_cast<float>(nTextureWidth);
	quad.srcBottom = 0;
	quad.colour = 0xFFFFFFFF;
}

void CMLImageObject::Draw(IMLView *view, const CVec2 &origin, const CTRect<float> &clip)
{
	if (!view || !IsValid(pTexture) || size.x == 0 || size.y == 0)
		return;
	nstl::vector<SMLQuad> quads;
	quads.push_back(quad);
	view->DrawRecordRects(pTexture.GetPtr(), quads, origin + position, clip);
}

void CMLImageObject::AddRects(nstl::vector<CTRect<float>> *rects, const CVec2 &origin, const CTRect<float> &)
{
	const CVec2 at = origin + position;
	rects->push_back(CTRect<float>(at.x, at.y, at.x + size.x, at.y + size.y));
}

int CMLImageObject::Serialize(IBinSaver &saver)
{
	saver.Add(1, &nBorder);
	saver.Add(2, &nWidth);
	saver.Add(3, &nHeight);
	saver.Add(4, &nWrapSide);
	saver.Add(5, &format);
	saver.Add(6, &size);
	saver.Add(7, &position);
	saver.Add(8, &quad);
	// The texture is stored as a class id and a record number and looked up again on reading. A
	// null texture is written as two zeros, and a zero in either one reads back as null.
	if (saver.StartChunk(9, 1))
	{
		int32_t classId = 0, record = 0;
		if (!saver.IsReading() && pTexture)
		{
			classId = static_cast<int32_t>(pTexture->GetTypeID());
			record = pTexture->GetRecordNumber();
		}
		saver.DataChunk(1, &classId, 4, 1);
		saver.DataChunk(2, &record, 4, 1);
		if (saver.IsReading())
			pTexture = (classId != 0 && record != 0) ? NDb::GetRecordObject(static_cast<uint32_t>(classId), record) : nullptr;
		saver.FinishChunk();
	}
	return 0;
}
} // namespace NUI
