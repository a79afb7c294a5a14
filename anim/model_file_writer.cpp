/*
 * Encodes an SFileInfo into one contiguous buffer of bytes. Each section is first written to a
 * memory stream of its own, because the header's table needs the sizes before the sections can be
 * placed. The header and table follow in a further stream, and the sections are appended in table
 * order. CModelWriter has one method per kind of record, and each must emit its fields in the
 * order CModelReader takes them. Nothing is validated and no error is reported.
 */
#include "anim/model_file_writer.h"

#include <bit>
#include <cstring>

#include "anim/model_file_format.h"
#include "fileio/data_stream.h"

namespace NAnimation
{
namespace
{
class CModelWriter
{
	// Borrowed: the stream must outlive the writer, which only appends to it.
	CMemoryStream &stream;

public:
	explicit CModelWriter(CMemoryStream &_stream) : stream(_stream) {}

	void U8(uint8_t v) { stream.WriteUInt8(v); }
	void U32(uint32_t v) { stream.WriteUInt32(v); }
	void I32(int32_t v) { stream.WriteInt32(v); }
	// Goes through the integer form, so the reader gets back the identical bits.
	void F32(float v) { stream.WriteUInt32(std::bit_cast<uint32_t>(v)); }
	void Count(size_t n) { U32(static_cast<uint32_t>(n)); }
	void String(const nstl::string &text)
	{
		// The length counts bytes and no terminator follows: "arm" takes 4 + 3 = 7 bytes, an empty
		// string 4.
		Count(text.size());
		stream.Write(text.data(), static_cast<int>(text.size()));
	}
	void Vec3(const CVec3 &v)
	{
		F32(v.x);
		F32(v.y);
		F32(v.z);
	}
	// Every part is stored whatever the flags say, which keeps the record at a fixed size.
	void Transform(const STransform &t)
	{
		U32(t.flags);
		Vec3(t.position);
		F32(t.orientation.x);
		F32(t.orientation.y);
		F32(t.orientation.z);
		F32(t.orientation.w);
		for (const auto &row : t.scaleShear)
			for (float v : row)
				F32(v);
	}
	void Matrix(const SRowMatrix &m)
	{
		for (const auto &row : m.m)
			for (float v : row)
				F32(v);
	}
	void Curve(const SCurve &curve)
	{
		U8(curve.interpolation);
		// One byte on disk, so the dimension must lie within 0 to 255.
		U8(static_cast<uint8_t>(curve.dimension));
		// Only the number of keys is stored; the reader derives the number of values as keys times
		// dimension. values must have exactly that size, or every later field shifts. Two keys of
		// dimension 4 take 6 + 8 + 32 = 46 bytes.
		Count(curve.times.size());
		for (float t : curve.times)
			F32(t);
		for (float v : curve.values)
			F32(v);
	}

	void Skeleton(const SSkeleton &skeleton)
	{
		String(skeleton.name);
		Count(skeleton.bones.size());
		for (const SBone &bone : skeleton.bones)
		{
			String(bone.name);
			I32(bone.parent);
			Transform(bone.local);
			Matrix(bone.inverseWorld);
		}
	}
	void Mesh(const SMesh &mesh)
	{
		String(mesh.name);
		const SVertexData &data = mesh.vertexData;
		Count(data.members.size());
		for (const SVertexMember &member : data.members)
		{
			String(member.name);
			U8(member.type);
			U8(static_cast<uint8_t>(member.count));
		}
		I32(data.vertexCount);
		Count(data.vertices.size());
		// Vertex bytes go out as they are in memory, with no conversion of the numbers inside
		// them.
		stream.Write(data.vertices.data(), static_cast<int>(data.vertices.size()));
		Count(mesh.topology.groups.size());
		for (const STriangleGroup &group : mesh.topology.groups)
		{
			I32(group.materialIndex);
			I32(group.firstTriangle);
			I32(group.triangleCount);
		}
		Count(mesh.topology.indices.size());
		for (uint32_t index : mesh.topology.indices)
			U32(index);
		Count(mesh.boneBindings.size());
		for (const SBoneBinding &binding : mesh.boneBindings)
			String(binding.boneName);
	}
	void Model(const SModel &model)
	{
		String(model.name);
		// An index into the file's skeletons, as the bindings below are into its meshes, so
		// sections must keep the order of their lists.
		I32(model.skeleton);
		Transform(model.initialPlacement);
		Count(model.meshBindings.size());
		for (int32_t mesh : model.meshBindings)
			I32(mesh);
	}
	void Animation(const SFileAnimation &animation)
	{
		String(animation.name);
		F32(animation.duration);
		F32(animation.timeStep);
		Count(animation.trackGroups.size());
		for (const STrackGroup &group : animation.trackGroups)
		{
			String(group.name);
			// Each list writes its count even when empty; the reader expects all three.
			Count(group.transformTracks.size());
			for (const STransformTrack &track : group.transformTracks)
			{
				String(track.boneName);
				Curve(track.position);
				Curve(track.orientation);
				Curve(track.scale);
			}
			Count(group.vectorTracks.size());
			for (const SVectorTrack &track : group.vectorTracks)
			{
				String(track.name);
				Curve(track.curve);
			}
			Count(group.textTracks.size());
			for (const STextTrack &track : group.textTracks)
			{
				String(track.name);
				Count(track.keys.size());
				for (const STextKey &key : track.keys)
				{
					F32(key.time);
					String(key.text);
				}
			}
		}
	}
};

// The count and the records follow each other without padding, since the reader refuses bytes left
// after the last record.
template <class T, class F> void WriteSection(CMemoryStream &stream, const nstl::vector<T> &items, F writeOne)
{
	CModelWriter writer(stream);
	writer.Count(items.size());
	for (const T &item : items)
		(writer.*writeOne)(item);
}
} // namespace

void WriteModelFile(const SFileInfo &info, nstl::vector<uint8_t> *bytes)
{
	CMemoryStream sections[MODEL_FILE_SECTION_COUNT];
	WriteSection(sections[0], info.skeletons, &CModelWriter::Skeleton);
	WriteSection(sections[1], info.meshes, &CModelWriter::Mesh);
	WriteSection(sections[2], info.models, &CModelWriter::Model);
	WriteSection(sections[3], info.animations, &CModelWriter::Animation);
	// Runs parallel to sections above. The reader accepts ids only in ascending order from 1.
	const uint32_t ids[MODEL_FILE_SECTION_COUNT] = {MFS_SKELETONS, MFS_MESHES, MFS_MODELS, MFS_ANIMATIONS};

	uint32_t total = MODEL_FILE_HEADER_SIZE;
	for (CMemoryStream &section : sections)
		total += static_cast<uint32_t>(section.GetSize());

	CMemoryStream file;
	CModelWriter writer(file);
	writer.U32(MODEL_FILE_MAGIC);
	writer.U32(MODEL_FILE_VERSION);
	writer.U32(total);
	writer.U32(MODEL_FILE_SECTION_COUNT);
	// Offsets count from the start of the file. With a header of H bytes and sections of 100 and
	// 300 bytes, they are H, H + 100 and H + 400. The fields written before the sections must fill
	// exactly H bytes, or every offset is wrong.
	uint32_t offset = MODEL_FILE_HEADER_SIZE;
	for (uint32_t i = 0; i < MODEL_FILE_SECTION_COUNT; ++i)
	{
		const uint32_t size = static_cast<uint32_t>(sections[i].GetSize());
		writer.U32(ids[i]);
		writer.U32(offset);
		writer.U32(size);
		offset += size;
	}
	for (CMemoryStream &section : sections)
		file.Append(section);

	// Replaces whatever the caller's vector held.
	bytes->resize(static_cast<size_t>(file.GetSize()));
	if (!bytes->empty())
		std::memcpy(bytes->data(), file.GetBuffer(), bytes->size());
}
} // namespace NAnimation
