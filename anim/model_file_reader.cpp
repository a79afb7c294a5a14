/*
 * Decodes a whole binary model file into an SFileInfo, or refuses it with one line of text. One
 * cursor walks the header and its section table; each table entry opens a second cursor bounded to
 * that section, over which ReadSection runs one record parser. Parsers share the cursor's position
 * and first error, so none of them returns a status. CheckFileInfo judges the decoded content only
 * once every section is in. The order of fields must mirror CModelWriter exactly.
 */
#include "anim/model_file_reader.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "anim/model_file_check.h"
#include "anim/model_file_format.h"

namespace NAnimation
{
namespace
{
// A cursor over one section's bytes. The first failure is kept and every
// later read yields zeros, so parsing code reads straight through and the
// caller checks once at the end.
class CModelReader
{
	// Points at the start of the file, not of the section: pos and end are offsets from it. pos
	// never passes end, so end - pos cannot wrap.
	const uint8_t *data;
	size_t pos;
	size_t end;
	nstl::string error;

public:
	CModelReader(const uint8_t *_data, size_t begin, size_t _end) : data(_data), pos(begin), end(_end) {}

	bool Failed() const { return !error.empty(); }
	const nstl::string &GetError() const { return error; }
	size_t GetLeft() const { return end - pos; }
	void Fail(const char *what)
	{
		if (error.empty())
			error = what;
	}

	bool Take(void *dest, size_t n)
	{
		// Compares with what is left instead of computing pos + n, which could overflow. After an
		// earlier failure the same branch is taken, and Fail keeps the older message.
		if (Failed() || n > end - pos)
		{
			Fail("data ends inside a record (file truncated?)");
			// Callers use dest without looking at the result, so it must hold defined bytes even
			// when nothing was read.
			std::memset(dest, 0, n);
			return false;
		}
		std::memcpy(dest, data + pos, n);
		pos += n;
		return true;
	}
	uint32_t U32()
	{
		uint8_t b[4];
		Take(b, 4);
		// Low byte first, whatever the host's byte order: bytes 01 02 00 00 give 0x0201, which is
		// 513.
		return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
	}
	uint8_t U8()
	{
		uint8_t b = 0;
		Take(&b, 1);
		return b;
	}
	int32_t I32() { return static_cast<int32_t>(U32()); }
	float F32() { return std::bit_cast<float>(U32()); }
	// A list length: refused when even the smallest elements could not fit
	// in what is left, so no huge allocation follows a damaged count.
	size_t Count(size_t minElementBytes)
	{
		const uint32_t n = U32();
		if (Failed())
			return 0;
		// Divides rather than multiplies, so a huge n cannot overflow. With 40 bytes left and 12
		// per element, 40 / 12 = 3, so a count of 4 is refused. Elements of variable length may
		// still run out later, in Take.
		if (minElementBytes > 0 && n > GetLeft() / minElementBytes)
		{
			Fail("a count is larger than the data that follows");
			return 0;
		}
		return n;
	}
	void String(nstl::string *text)
	{
		const uint32_t n = U32();
		if (Failed())
			return;
		// The bytes carry no terminator, only the length in front. On refusal *text keeps its old
		// value.
		if (n > MODEL_FILE_MAX_STRING || n > GetLeft())
		{
			Fail("a string length is larger than the data that follows");
			return;
		}
		*text = nstl::string(reinterpret_cast<const char *>(data + pos), n);
		pos += n;
	}
	void Vec3(CVec3 *v)
	{
		v->x = F32();
		v->y = F32();
		v->z = F32();
	}
	void Transform(STransform *t)
	{
		t->flags = U32();
		Vec3(&t->position);
		t->orientation.x = F32();
		t->orientation.y = F32();
		t->orientation.z = F32();
		t->orientation.w = F32();
		for (auto &row : t->scaleShear)
			for (float &v : row)
				v = F32();
	}
	void Matrix(SRowMatrix *m)
	{
		for (auto &row : m->m)
			for (float &v : row)
				v = F32();
	}
	void Curve(SCurve *curve)
	{
		curve->interpolation = U8();
		curve->dimension = U8();
		// A key costs one time plus dimension values, so 20 bytes at dimension 4. Passing this
		// test therefore bounds both resizes below. Dimension 0 leaves the values empty.
		const size_t keys = Count(4 + 4 * static_cast<size_t>(curve->dimension));
		curve->times.resize(keys);
		for (float &t : curve->times)
			t = F32();
		curve->values.resize(keys * static_cast<size_t>(curve->dimension));
		for (float &v : curve->values)
			v = F32();
	}

	void Skeleton(SSkeleton *skeleton)
	{
		String(&skeleton->name);
		// Name length, parent, transform flags, 16 transform floats and 16 matrix floats: 140
		// bytes for a bone with an empty name.
		skeleton->bones.resize(Count(4 + 4 + 4 + 16 * 4 + 16 * 4));
		for (SBone &bone : skeleton->bones)
		{
			String(&bone.name);
			bone.parent = I32();
			Transform(&bone.local);
			Matrix(&bone.inverseWorld);
		}
	}
	void Mesh(SMesh *mesh)
	{
		String(&mesh->name);
		SVertexData &vertexData = mesh->vertexData;
		// Six bytes: the name's length, then one byte each for type and count.
		vertexData.members.resize(Count(6));
		for (SVertexMember &member : vertexData.members)
		{
			String(&member.name);
			member.type = U8();
			member.count = U8();
		}
		vertexData.vertexCount = I32();
		// A byte count, stored apart from vertexCount. Whether the two agree is not decided here.
		vertexData.vertices.resize(Count(1));
		// An empty vector may have no storage, and memcpy needs a valid pointer even for zero
		// bytes.
		if (!vertexData.vertices.empty())
			Take(vertexData.vertices.data(), vertexData.vertices.size());
		mesh->topology.groups.resize(Count(12));
		for (STriangleGroup &group : mesh->topology.groups)
		{
			group.materialIndex = I32();
			group.firstTriangle = I32();
			group.triangleCount = I32();
		}
		mesh->topology.indices.resize(Count(4));
		for (uint32_t &index : mesh->topology.indices)
			index = U32();
		mesh->boneBindings.resize(Count(4));
		for (SBoneBinding &binding : mesh->boneBindings)
			String(&binding.boneName);
	}
	void Model(SModel *model)
	{
		String(&model->name);
		model->skeleton = I32();
		Transform(&model->initialPlacement);
		model->meshBindings.resize(Count(4));
		for (int32_t &mesh : model->meshBindings)
			mesh = I32();
	}
	void Animation(SFileAnimation *animation)
	{
		String(&animation->name);
		animation->duration = F32();
		animation->timeStep = F32();
		// A group's name length and its three track list counts, 4 bytes each.
		animation->trackGroups.resize(Count(16));
		for (STrackGroup &group : animation->trackGroups)
		{
			String(&group.name);
			// The bone name's length and three curves; an empty curve takes 6 bytes:
			// interpolation, dimension and a key count.
			group.transformTracks.resize(Count(4 + 3 * 6));
			for (STransformTrack &track : group.transformTracks)
			{
				String(&track.boneName);
				Curve(&track.position);
				Curve(&track.orientation);
				Curve(&track.scale);
			}
			group.vectorTracks.resize(Count(4 + 6));
			for (SVectorTrack &track : group.vectorTracks)
			{
				String(&track.name);
				Curve(&track.curve);
			}
			group.textTracks.resize(Count(8));
			for (STextTrack &track : group.textTracks)
			{
				String(&track.name);
				track.keys.resize(Count(8));
				for (STextKey &key : track.keys)
				{
					key.time = F32();
					String(&key.text);
				}
			}
		}
	}
};

// Smallest encoded size of one element of each section.
constexpr size_t MIN_SKELETON_BYTES = 8;
// Name length, vertex count and the counts of members, vertex bytes, groups, indices and bindings.
// Too large a minimum would refuse valid files; adding a field to a record means raising it.
constexpr size_t MIN_MESH_BYTES = 4 * 7;
constexpr size_t MIN_MODEL_BYTES = 4 + 4 + 4 + 16 * 4 + 4;
constexpr size_t MIN_ANIMATION_BYTES = 16;

// Decodes a count and then that many records. The section must be used up exactly, so a record
// layout that drifted from the writer's shows up as leftover bytes or as a short read.
template <class T, class F> void ReadSection(CModelReader &reader, size_t minBytes, nstl::vector<T> *items, F readOne)
{
	items->resize(reader.Count(minBytes));
	for (T &item : *items)
	{
		// Stops at the first failure instead of running the parser over the remaining items, which
		// would yield zeros only.
		if (reader.Failed())
			break;
		(reader.*readOne)(&item);
	}
	if (!reader.Failed() && reader.GetLeft() != 0)
		reader.Fail("a section has bytes after its last record");
}

// Returns false in every case, so a caller can report and leave in one statement. The format must
// consume two unsigned 32-bit values; text beyond 199 characters is cut.
bool Refuse(const char *format, uint32_t a, uint32_t b, SFileInfo *info, nstl::string *error)
{
	char line[200];
	snprintf(line, sizeof(line), format, a, b);
	*error = line;
	*info = SFileInfo();
	return false;
}

const char *GetSectionName(uint32_t id)
{
	switch (id)
	{
	case MFS_SKELETONS: return "skeletons";
	case MFS_MESHES: return "meshes";
	case MFS_MODELS: return "models";
	default: return "animations";
	}
}
} // namespace

bool ReadModelFile(const uint8_t *data, size_t size, SFileInfo *info, nstl::string *error)
{
	*info = SFileInfo();
	error->clear();
	// Must come first: the header cursor below takes MODEL_FILE_HEADER_SIZE bytes for granted.
	if (size < MODEL_FILE_HEADER_SIZE)
		return Refuse("model file too short for its header (%u bytes, %u needed)", static_cast<uint32_t>(size), MODEL_FILE_HEADER_SIZE, info, error);
	CModelReader header(data, 0, MODEL_FILE_HEADER_SIZE);
	const uint32_t magic = header.U32();
	const uint32_t version = header.U32();
	const uint32_t fileSize = header.U32();
	const uint32_t sectionCount = header.U32();
	if (magic != MODEL_FILE_MAGIC)
		return Refuse("not a model file (magic %08x, expected %08x)", magic, MODEL_FILE_MAGIC, info, error);
	if (version != MODEL_FILE_VERSION)
		return Refuse("model file version %u not supported (this program reads version %u)", version, MODEL_FILE_VERSION, info, error);
	// Equality with a 32-bit field also means size fits 32 bits from here on.
	if (fileSize != size)
		return Refuse("model file truncated or padded: the header says %u bytes, there are %u", fileSize, static_cast<uint32_t>(size), info, error);
	if (sectionCount != MODEL_FILE_SECTION_COUNT)
		return Refuse("model file has %u sections, expected %u", sectionCount, MODEL_FILE_SECTION_COUNT, info, error);

	for (uint32_t i = 0; i < MODEL_FILE_SECTION_COUNT; ++i)
	{
		const uint32_t id = header.U32();
		const uint32_t offset = header.U32();
		const uint32_t length = header.U32();
		// Ids must run 1, 2, 3 and so on in table order, so no section can be absent or appear
		// twice.
		if (id != i + 1)
			return Refuse("model file section %u has id %u", i + 1, id, info, error);
		// The sum is made in 64 bits: offset 0xFFFFFFF0 plus length 0x20 would wrap to 0x10 in 32
		// bits and pass.
		if (offset < MODEL_FILE_HEADER_SIZE || static_cast<uint64_t>(offset) + length > size)
			return Refuse("model file section %u lies outside the file (offset %u)", id, offset, info, error);

		CModelReader reader(data, offset, static_cast<size_t>(offset) + length);
		switch (id)
		{
		case MFS_SKELETONS: ReadSection(reader, MIN_SKELETON_BYTES, &info->skeletons, &CModelReader::Skeleton); break;
		case MFS_MESHES: ReadSection(reader, MIN_MESH_BYTES, &info->meshes, &CModelReader::Mesh); break;
		case MFS_MODELS: ReadSection(reader, MIN_MODEL_BYTES, &info->models, &CModelReader::Model); break;
		default: ReadSection(reader, MIN_ANIMATION_BYTES, &info->animations, &CModelReader::Animation); break;
		}
		// Earlier sections may already sit in *info, so it is emptied to keep a failed read from
		// leaving half a file.
		if (reader.Failed())
		{
			*error = nstl::string("model file section ") + GetSectionName(id) + ": " + reader.GetError();
			*info = SFileInfo();
			return false;
		}
	}
	// Models refer to skeletons and meshes by index, so these references can be judged only after
	// all sections are decoded.
	if (!CheckFileInfo(*info, error))
	{
		*error = nstl::string("model file refused: ") + *error;
		*info = SFileInfo();
		return false;
	}
	return true;
}
} // namespace NAnimation
