/*
 * Turns a texture record into a device texture and shares one loader per key of record number and
 * flags. Callers get a loader by key, record or file name; its Recalc looks up the record, works
 * out skip, kind and clamp, reads the file through a request and hands the bytes to
 * LoadDDSTexture. That function picks between a 16-bit conversion, an S3TC expansion and a direct
 * copy. When Recalc finds no record, no usable name, no bytes or no texture, it falls back to the
 * missing-texture pattern.
 */
#include "scene/textures/file_texture.h"

#include <algorithm>
#include <cctype>

#include "console/console_stream.h"
#include "gfx/gfx_device.h"
#include "misc/class_registry.h"
#include "scene/scene_registration.h"
#include "scene/textures/missing_texture.h"

REGISTER_CLASS(0x00821150, NGScene::CFileTexture)

namespace NGScene
{
namespace
{
// Global, so that it is on the list of saved shares before any save.
TFileTextureShare fileTextureShare(FILE_TEXTURE_SHARE_CHUNK);

bool EqualNoCase(const char *a, const char *b)
{
	for (; *a != 0 && *b != 0; ++a, ++b)
	{
		if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
			return false;
	}
	// The loop stops at the first end of either string, so this is true only when both ended
	// together; "panel" and "panel.dds" differ.
	return *a == *b;
}
} // namespace

TFileTextureShare &GetFileTextureShare() { return fileTextureShare; }

// A null record gives record number 0 with only the extra flags. Address mode 1 together with
// TEXTURE_KEY_SECOND_PAGE gives flags 1 | 2 = 3, a different key and so a different loader than
// flags 1.
STextureKey MakeTextureKey(const NDb::STexture *record, int32_t extraFlags)
{
	STextureKey key;
	key.record = record != nullptr ? record->GetRecordNumber() : 0;
	key.flags = (record != nullptr && record->AddressMode == 1 ? TEXTURE_KEY_WRAP : 0) | extraFlags;
	return key;
}

CFileTexture *GetTextureLoader(const STextureKey &key) { return fileTextureShare.Get(key); }

CFileTexture *GetTextureLoader(const NDb::STexture *record, int32_t extraFlags)
{
	if (record == nullptr)
		return nullptr;
	return GetTextureLoader(MakeTextureKey(record, extraFlags));
}

// Walks the texture records one by one until a name matches, so the cost grows with the table;
// keep the result rather than asking every frame. Slashes are not unified: "a/b.dds" does not
// match "a\b.dds".
NDb::STexture *FindTextureRecord(const char *name)
{
	if (name == nullptr)
		return nullptr;
	CObj<NDb::IDBIterator> it = NDb::CreateIterator(NDb::STexture::typeID);
	if (it)
		it->Begin();
	for (; it && !it->IsEnd(); it->Next())
	{
		NDb::STexture *texture = dynamic_cast<NDb::STexture *>(it->Get());
		if (texture != nullptr && EqualNoCase(texture->FileName.c_str(), name))
			return texture;
	}
	return nullptr;
}

bool IsTextureFileOpaque(const NDb::STexture *record)
{
	if (record == nullptr || record->TextureType == 1 || !IsDataRelativeName(record->FileName))
		return false;
	// Read here and now, outside the loading queue.
	CObj<CFileRequest> request = new CFileRequest(record->FileName.c_str(), 0);
	request->Load();
	CMemoryStream &stream = request->GetStream();
	if (!request->IsLoaded() || stream.GetSize() <= 0)
		return false;
	return IsDDSFileOpaque({reinterpret_cast<const uint8_t *>(stream.GetBuffer()), size_t(stream.GetSize())});
}

CFileTexture *GetTextureLoaderByName(const char *name, int32_t extraFlags)
{
	return GetTextureLoader(FindTextureRecord(name), extraFlags);
}

// Refuses an empty name, a leading slash of either kind and a colon as second character, then
// tests each part between slashes. "a/../b" fails at its second part, while "a..b" passes because
// only a part that is exactly two dots counts.
bool IsDataRelativeName(const nstl::string &name)
{
	if (name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'))
		return false;
	size_t start = 0;
	while (start <= name.size())
	{
		size_t end = start;
		while (end < name.size() && name[end] != '/' && name[end] != '\\')
			++end;
		if (end - start == 2 && name[start] == '.' && name[start + 1] == '.')
			return false;
		start = end + 1;
	}
	return true;
}

CObj<NGfx::CTexture> LoadDDSTexture(const SDDSBytes &bytes, int32_t skip, int32_t kind, int32_t clamp, bool allow16Bit, nstl::string *reason)
{
	SDDSDescription desc;
	if (!CheckDDSFile(bytes.data, bytes.size, &desc, reason))
		return nullptr;
	// At least the smallest level stays: with 3 levels a skip of 5 becomes 2. The description must
	// have at least one level, or the range would be upside down.
	skip = std::clamp(skip, 0, desc.mipCount - 1);
	// This branch returns whatever the conversion gives; a failure is not retried as a 32-bit
	// texture.
	if (GetDDSFormat(desc) == DDS_A8R8G8B8 && allow16Bit)
	{
		CObj<NGfx::CTexture> texture = ConvertDDSTo16Bit(desc, bytes, skip, kind, clamp);
		if (!texture)
			*reason = "no 16-bit texture could be made";
		return texture;
	}
	// S3TC levels are expanded to 32 bits when S3TC is switched off or the
	// device makes no texture of the format.
	const bool compressed = IsDXTFormat(GetDDSFormat(desc));
	if (compressed && !GetSceneFlags().textureUseDXT)
	{
		CObj<NGfx::CTexture> expanded = ExpandDDSToARGB(desc, bytes, skip, kind, clamp);
		if (!expanded)
			*reason = "the device made no texture for it";
		return expanded;
	}
	CObj<NGfx::CTexture> texture = MakeTextureForDDS(kind, desc, skip, clamp);
	// Only S3TC files get this second try; for other formats a refused texture is final.
	if (!texture && compressed)
	{
		texture = ExpandDDSToARGB(desc, bytes, skip, kind, clamp);
		if (texture)
			return texture;
	}
	if (!texture)
	{
		*reason = "the device made no texture for it";
		return nullptr;
	}
	if (!CopyDDSLevels(desc, skip, texture, bytes, desc.mipCount))
	{
		*reason = "its format does not match the texture it was given";
		return nullptr;
	}
	return texture;
}

bool CFileTexture::NeedUpdate()
{
	// Called for its effect on the base class alone; its answer is dropped.
	CHoldedPtrFuncBase<NGfx::CTexture>::NeedUpdate();
	return lowResolution != 0;
}

void CFileTexture::SetMissingTexture() { pValue = MakeMissingTexture(); }

void CFileTexture::Recalc()
{
	const NDb::STexture *record = NDb::Get<NDb::STexture>(key.record);
	if (record == nullptr)
	{
		GetConsoleOut() << EConsoleColor::Red << "Texture record " << key.record << " missing: drawn with the missing-texture pattern"
						<< CConsoleStream::EndLine;
		SetMissingTexture();
		return;
	}
	// A negative setting counts as 0; too large a one is cut down later in LoadDDSTexture, where
	// the level count is known.
	int32_t skip = std::max(GetSceneFlags().textureMip, 0);
	int32_t kind = NGfx::TEXTURE_MANAGED;
	const int32_t clamp = (key.flags & TEXTURE_KEY_WRAP) ? 0 : 1;
	if (record->TextureType == 1)
	{
		kind = NGfx::TEXTURE_2D_PAGE;
		skip = 0;
	}
	// Comes after the record type test, so the flag wins over the first page. A type 1 record with
	// this flag goes to the second page and still skips no levels.
	if (key.flags & TEXTURE_KEY_SECOND_PAGE)
		kind = NGfx::TEXTURE_TRANSP_PAGE;

	if (!IsDataRelativeName(record->FileName))
	{
		if (!record->FileName.empty())
			GetConsoleOut() << EConsoleColor::Red << "Texture file outside the data folder refused: " << record->FileName
							<< CConsoleStream::EndLine;
		else
			GetConsoleOut() << EConsoleColor::Red << "Texture record " << key.record << " names no file: drawn with the missing-texture pattern"
							<< CConsoleStream::EndLine;
		SetMissingTexture();
		return;
	}
	if (!IsValid(pRequest))
	{
		// The request names the record's text, which outlives it: the request
		// is read now and dropped at the end of this load.
		pRequest = CreateFileRequest(record->FileName.c_str(), 0);
		// Whichever call is made, the stream is read right after it, so the bytes must have
		// arrived when it returns.
		if (record->TextureType == 1 || record->ReadAtOnce)
			pRequest->Load();
		else
			pRequest->Wait();
	}
	lowResolution = 0;
	CMemoryStream &stream = pRequest->GetStream();
	if (stream.GetSize() <= 0)
	{
		if (!record->FileName.empty())
			GetConsoleOut() << EConsoleColor::Red << "Texture file " << record->FileName << " missing: drawn with the missing-texture pattern"
							<< CConsoleStream::EndLine;
		SetMissingTexture();
	}
	else
	{
		// Points into the request's stream, so pRequest has to stay set until LoadDDSTexture has
		// returned.
		const SDDSBytes bytes{reinterpret_cast<const uint8_t *>(stream.GetBuffer()), size_t(stream.GetSize())};
		nstl::string reason;
		pValue = LoadDDSTexture(bytes, skip, kind, clamp, NGfx::IsTexture16BitAllowed(), &reason);
		if (!IsValid(pValue))
		{
			if (!reason.empty())
				GetConsoleOut() << EConsoleColor::Red << "Damaged texture " << record->FileName << ": " << reason
								<< CConsoleStream::EndLine;
			SetMissingTexture();
		}
	}
	// Dropping the request frees this loader's hold on the file bytes; a later Recalc then makes a
	// new request and reads the file again.
	pRequest = nullptr;
	PruneFinishedFileRequests();
}
} // namespace NGScene
