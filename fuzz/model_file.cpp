// Feeds the bytes to the model file reader from a buffer of exactly the
// input's size. A file the reader accepts must hold together: every
// triangle index names a vertex, every group lies inside the triangles,
// every skin member lies inside its vertex; and written again it must read
// back and write to the same bytes.
// Seeds: small files of the data tool (a box, a jointed figure with an animation).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "anim/model_file_reader.h"
#include "anim/model_file_writer.h"

namespace
{
using namespace NAnimation;

void Check(bool condition)
{
	if (!condition)
		abort();
}

void WalkMesh(const SMesh &mesh)
{
	const SVertexData &data = mesh.vertexData;
	const int64_t stride = GetVertexStride(data);
	Check(static_cast<int64_t>(data.vertices.size()) == stride * data.vertexCount);
	for (uint32_t index : mesh.topology.indices)
		Check(index < static_cast<uint32_t>(data.vertexCount));
	for (const STriangleGroup &group : mesh.topology.groups)
		Check(static_cast<int64_t>(group.firstTriangle + group.triangleCount) * 3 <= static_cast<int64_t>(mesh.topology.indices.size()));
	const int32_t offset = GetMemberOffset(data, VM_BONE_INDICES);
	if (offset >= 0)
		Check(offset + GetMemberSize(data, VM_BONE_INDICES) <= stride);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	std::vector<uint8_t> bytes(data, data + size);
	SFileInfo info;
	nstl::string error;
	if (!ReadModelFile(bytes.data(), bytes.size(), &info, &error))
	{
		Check(!error.empty() && info.meshes.empty() && info.animations.empty());
		return 0;
	}
	for (const SMesh &mesh : info.meshes)
		WalkMesh(mesh);

	nstl::vector<uint8_t> written;
	WriteModelFile(info, &written);
	SFileInfo again;
	Check(ReadModelFile(written.data(), written.size(), &again, &error));
	nstl::vector<uint8_t> rewritten;
	WriteModelFile(again, &rewritten);
	Check(rewritten == written);
	return 0;
}
