/*
 * Builds a table of loaded fonts from the font records of the database and answers a request for a
 * face and size with the nearest entry. The CTextLocaleInfo constructor fills the table, GetFont
 * searches it through Find and then tries the fallback face, and DrawTextRun sends the glyph quads
 * of a chosen entry to a view. GetTextLocaleInfo makes the shared table on its first call and does
 * not rebuild it, so the font records have to be available by then or it starts empty.
 */
#include "scene2d/text_locale_info.h"

#include "console/console_stream.h"
#include "fileio/bin_saver.h"
#include "fileio/resource_db.h"
#include "gfx/texture.h"
#include "misc/class_registry.h"
#include "misc/singletons.h"
#include "scene/records/surface_records.h"
#include "scene2d/texture_source.h"

REGISTER_CLASS(0x020C1140, NGScene::CFontInfo)
REGISTER_CLASS(0x02931162, NGScene::CTextLocaleInfo)

namespace NGScene
{
namespace
{
const char FALLBACK_FACE[] = "System";
constexpr int32_t FALLBACK_SIZE = 16;

// In 64 bits: sizes come from font files.
int64_t Distance(int64_t a, int64_t b) { return a > b ? a - b : b - a; }

// The font of a loader after the value-node refresh, recalculated once more
// when it is still missing.
CFontFormatInfo *RefreshFont(CFileFont *loader)
{
	if (loader == nullptr)
		return nullptr;
	loader->Refresh();
	return loader->GetValue();
}
} // namespace

CFontInfo::CFontInfo(const SFontKey &fontKey, CTextureNode *texture, CFileFont *font) : key(fontKey), pTexture(texture), pFont(font) {}

CFontFormatInfo *CFontInfo::GetFont() const { return IsValid(pFont) ? pFont->GetValue() : nullptr; }

bool CFontInfo::CheckTexture()
{
	NGfx::CTexture *texture = nullptr;
	if (IsValid(pTexture))
	{
		// The node is refreshed on every call, so an earlier failure is not final: the texture is
		// accepted as soon as the node yields one.
		pTexture->Refresh();
		texture = pTexture->GetValue();
	}
	if (IsValidObject(texture))
		return true;
	if (!bMissingTextureLogged)
	{
		bMissingTextureLogged = true;
		GetConsoleOut() << EConsoleColor::Red << "font without texture: " << key.face.c_str() << " " << static_cast<int>(key.size)
						<< CConsoleStream::EndLine;
	}
	return false;
}

int CFontInfo::Serialize(IBinSaver &saver)
{
	if (saver.StartChunk(2, 1))
	{
		saver.Add(2, &key.size);
		saver.AddString(3, &key.face);
		saver.FinishChunk();
	}
	saver.AddObj(3, &pTexture);
	saver.AddObj(4, &pFont);
	return 0;
}

float DrawTextRun(ILayoutFakeView *view, CFontInfo *font, const char16_t *text, int length, float pixelSize, const CVec2 &pos,
	uint32_t color, const SClipRect &clip)
{
	// Both early exits return pos.x unchanged, so a caller that chains runs keeps its pen where it
	// was.
	if (view == nullptr || !IsValidObject(font))
		return pos.x;
	CFontFormatInfo *format = font->GetFont();
	if (format == nullptr || !font->CheckTexture())
		return pos.x;
	SRectList quads;
	// The quads are laid out from (0, 0) and the view receives pos separately, so end is relative
	// to the start of the run: pos.x 100 and end 35 return 135.
	const float end = AddGlyphQuads(*format, text, length, pixelSize, 0.0f, 0.0f, color, &quads);
	view->DrawRects(font->GetTextureNode(), quads, pos, clip);
	return pos.x + end;
}

CTextLocaleInfo::CTextLocaleInfo()
{
	CObj<NDb::IDBIterator> it = NDb::CreateIterator(NDb::SFont::typeID);
	if (!it)
		return;
	for (it->Begin(); !it->IsEnd(); it->Next())
	{
		const NDb::SFont *record = dynamic_cast<const NDb::SFont *>(it->Get());
		if (record == nullptr)
			continue;
		CFileFont *loader = GetFontLoader(record->GetRecordNumber());
		CFontFormatInfo *font = RefreshFont(loader);
		// A record whose font does not load gets no entry, so a search falls to another size of
		// the face or to the fallback.
		if (!IsValidObject(font))
			continue;
		// The size in the key is the height the loaded font reports, not a field of the record,
		// which is why the loader is refreshed first.
		const SFontKey key{font->GetHeight(), record->Name};
		const NDb::STexture *atlas = record->Texture.GetPtr();
		// A record without an atlas asks for record 0 and gets a null node. The entry is still
		// added, and CheckTexture refuses it at drawing time.
		CTextureNode *texture = GetTextureNode(STextureKey{atlas != nullptr ? atlas->GetRecordNumber() : 0, 0});
		entries.push_back(new CFontInfo(key, texture, loader));
	}
}

CFontInfo *CTextLocaleInfo::Find(const SFontKey &key) const
{
	CFontInfo *best = nullptr;
	for (const CObj<CFontInfo> &entry : entries)
	{
		if (entry.GetPtr() == nullptr || entry->GetKey().face != key.face)
			continue;
		// The strict comparison keeps the earlier entry on a tie: with sizes 12 and 20 in that
		// order, a request for 16 is 4 away from both and stays with 12, while 17 is 5 and 3 away
		// and takes 20. A best entry that is no longer valid gives way to the next one of the
		// face.
		if (best == nullptr || !IsValidObject(best) || Distance(entry->GetKey().size, key.size) < Distance(best->GetKey().size, key.size))
			best = entry.GetPtr();
	}
	return best;
}

CFontInfo *CTextLocaleInfo::GetFont(const SFontKey &key)
{
	CFontInfo *found = Find(key);
	// The fallback uses the same nearest-size search, so any size of that face will do.
	if (found == nullptr)
		found = Find(SFontKey{FALLBACK_SIZE, FALLBACK_FACE});
	return found;
}

void CTextLocaleInfo::Update(const CVec2 &size)
{
	if (size.x != screenSize.x || size.y != screenSize.y)
		screenSize = size;
}

int CTextLocaleInfo::Serialize(IBinSaver &saver)
{
	saver.Add(2, &screenSize);
	saver.AddObjVector(3, &entries);
	saver.AddPtrVector(4, &spare);
	return 0;
}
} // namespace NGScene

NGScene::CTextLocaleInfo *GetTextLocaleInfo()
{
	auto *info = GetSingleton<NGScene::CTextLocaleInfo>(SINGLETON_ID_TEXT_LOCALE_INFO);
	if (info == nullptr)
	{
		info = new NGScene::CTextLocaleInfo();
		SetSingleton(info, SINGLETON_ID_TEXT_LOCALE_INFO);
	}
	return info;
}
