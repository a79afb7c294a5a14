/*
 * Builds a cube texture from six face files named by one database record. Recalc gathers the
 * names, reads face 0, makes the cube from its size, level count and format, then checks each face
 * against it and copies the levels in. The first failure goes through Refuse, which prints the
 * reason and puts the missing-texture pattern in place of the cube, so a partly filled cube is not
 * left as the value.
 */
#include "scene/textures/file_cube_texture.h"

#include "console/console_stream.h"
#include "misc/class_registry.h"
#include "scene/textures/dds_texture.h"
#include "scene/textures/file_texture.h"
#include "scene/textures/missing_texture.h"

REGISTER_CLASS(0x01412121, NGScene::CFileCubeTexture)

namespace NGScene
{
namespace
{
TFileCubeTextureShare fileCubeTextureShare(CUBE_TEXTURE_SHARE_CHUNK);

// One face file read whole: its request keeps the bytes.
struct SFaceFile
{
	// Must live as long as bytes is used, since bytes points into this request's stream and copies
	// nothing.
	CObj<CFileRequest> request;
	SDDSBytes bytes;
	SDDSDescription desc;
};

// Reads and checks one face's file; false with the reason.
bool ReadFace(const nstl::string &name, SFaceFile *face, nstl::string *reason)
{
	if (!IsDataRelativeName(name))
	{
		*reason = "file outside the data folder";
		return false;
	}
	face->request = CreateFileRequest(name.c_str(), 0);
	face->request->Load();
	CMemoryStream &stream = face->request->GetStream();
	// A negative stream size counts as 0, so the cast cannot turn it into a huge length.
	face->bytes = {reinterpret_cast<const uint8_t *>(stream.GetBuffer()), size_t(stream.GetSize() > 0 ? stream.GetSize() : 0)};
	if (face->bytes.size == 0)
	{
		*reason = "file missing or empty";
		return false;
	}
	return CheckDDSFile(face->bytes.data, face->bytes.size, &face->desc, reason);
}
} // namespace

TFileCubeTextureShare &GetFileCubeTextureShare() { return fileCubeTextureShare; }

CFileCubeTexture *GetCubeTextureLoader(int32_t record) { return fileCubeTextureShare.Get(record); }

void CFileCubeTexture::SetMissingTexture() { pValue = MakeMissingCubeTexture(); }

// Sets the pattern but does not stop the load: each caller returns straight after it.
void CFileCubeTexture::Refuse(const char *what, const nstl::string &name)
{
	GetConsoleOut() << EConsoleColor::Red << "Cube texture " << static_cast<int>(key) << ": " << what << " " << name
					<< CConsoleStream::EndLine;
	SetMissingTexture();
}

void CFileCubeTexture::Recalc()
{
	nstl::string names[NDb::SCubeTexture::FACE_COUNT];
	if (const NDb::SCubeTexture *record = NDb::Get<NDb::SCubeTexture>(key))
	{
		for (int32_t face = 0; face < NDb::SCubeTexture::FACE_COUNT; ++face)
		{
			if (const NDb::STexture *texture = record->Faces[face].GetPtr())
				names[face] = texture->FileName;
		}
	}
	// All six names are checked before any file is read. A missing record leaves them all empty
	// and so is refused here at face 0.
	for (int32_t face = 0; face < NDb::SCubeTexture::FACE_COUNT; ++face)
	{
		if (names[face].empty())
		{
			Refuse("a face names no file:", nstl::string(1, char('0' + face)));
			return;
		}
	}

	// Kept for the whole load, so that face 0 is compared and copied in the loop without a second
	// read.
	SFaceFile first;
	nstl::string reason;
	if (!ReadFace(names[0], &first, &reason))
	{
		Refuse(reason.c_str(), names[0]);
		return;
	}
	if (first.desc.width != first.desc.height)
	{
		Refuse("faces must be square:", names[0]);
		return;
	}
	const int32_t format = GetDDSFormat(first.desc);
	CObj<NGfx::CCubeTexture> cube = NGfx::MakeCubeTexture(first.desc.width, first.desc.mipCount, format, false);
	if (!cube)
	{
		Refuse("the device made no cube texture for", names[0]);
		return;
	}
	pValue = cube;
	for (int32_t face = 0; face < NDb::SCubeTexture::FACE_COUNT; ++face)
	{
		// Declared inside the loop, so a face's request is let go before the next face is read.
		SFaceFile current;
		const SFaceFile *file = &first;
		if (face > 0)
		{
			if (!ReadFace(names[face], &current, &reason))
			{
				Refuse(reason.c_str(), names[face]);
				return;
			}
			file = &current;
		}
		const SDDSDescription &d = file->desc;
		// Only face 0 was tested for being square; matching its width and height makes the others
		// square as well.
		if (d.width != first.desc.width || d.height != first.desc.height || d.mipCount != first.desc.mipCount || GetDDSFormat(d) != format)
		{
			Refuse("face differs from face 0 in size, levels or format:", names[face]);
			return;
		}
		if (!CopyDDSCubeFaceLevels(d, cube, face, file->bytes, d.mipCount))
		{
			Refuse("face does not fit the cube texture:", names[face]);
			return;
		}
	}
	PruneFinishedFileRequests();
}
} // namespace NGScene
