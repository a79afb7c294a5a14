#pragma once
// The particle geometries of one scene draw: quads written straight into a
// vertex array of 4096 vertices (1024 quads) of 32 bytes, copied into a range
// of the device's dynamic vertex buffer when the geometry is first drawn.
// Each particle system (or the part of one that fits) is a record of the
// geometry: its effect, the quads already written, a copy of the light
// cursor, its colour, and a bounding sphere of its quads. The fixed-function
// geometry writes lit, premultiplied colours (vertex format 4); the shader
// geometry writes the particle colour, the camera-facing normal and the
// light-texture coordinates (vertex format 5).
#include <cstdint>
#include <vector>

#include "fileio/value_nodes.h"
#include "gfx/bound_box.h"
#include "gfx/geometry.h"
#include "scene/particles/particle_output.h"

namespace NGScene
{
class CParticleEffect;

constexpr int32_t PARTICLE_GEOMETRY_VERTICES = 4096;
constexpr int32_t PARTICLE_GEOMETRY_QUADS = PARTICLE_GEOMETRY_VERTICES / 4;
constexpr int32_t PARTICLE_GEOMETRY_RECORDS = 256;

// The fixed-function colour of a particle: each channel of the particle
// colour times the light colour (64 means 1), red, green and blue
// premultiplied by the particle alpha, in 16-bit fixed point.
uint32_t LightParticleColour(uint32_t particle, uint32_t light);

class CBaseParticlesGeometry : public CPtrFuncBase<NGfx::CGeometry>
{
public:
	struct SRecord
	{
		CPtr<CParticleEffect> effect;
		int32_t quadsBefore = 0;
		SParticleLightCursor cursor;
		uint32_t colour = 0;
		// The system's bound as the scene placed it.
		SBound bound;

		// The effect is not saved (effects never are): the quads it wrote are.
		int Serialize(IBinSaver &saver);
	};

	// Appends a record; the quads that follow use the cursor and colour.
	void OpenForWriting(CParticleEffect *effect, int32_t quadsBefore, const SBound &bound, const SParticleLightCursor &cursor, uint32_t colour);
	// The device copy is made again at the next draw.
	void CloseForWriting();
	bool IsOpen() const { return open; }
	// Writes one quad's four vertices and grows the box by its corners.
	void WriteQuad(const CVec3 corners[4], uint32_t colour, const SQuadUV uv[4]);

	int32_t GetQuadCount() const { return quadCount; }
	void SetQuadCount(int32_t count) { quadCount = count; }
	int32_t GetRecordCount() const { return static_cast<int32_t>(records.size()); }
	const SRecord &GetRecord(int32_t index) const { return records[index]; }
	// The cursor of the record being written (steps with every quad).
	const SParticleLightCursor &GetCursor() const { return records.back().cursor; }
	// The box of the quads since the last TakeBoxSphere; the sphere of it
	// is appended to the record bounds and the box starts empty.
	CVec4 TakeBoxSphere();
	const std::vector<CVec4> &GetRecordBounds() const { return recordBounds; }
	const SBox &GetBox() const { return box; }
	const uint8_t *GetVertexBytes() const { return vertices.data(); }
	virtual int32_t GetVertexFormat() const = 0;

	void Recalc() override;
	// The records, boxes and written quads; a loaded geometry draws what the
	// saved one had written.
	int Serialize(IBinSaver &saver) override;

protected:
	virtual void WriteVertices(uint8_t *first, const CVec3 corners[4], uint32_t colour, const SQuadUV uv[4]) = 0;
	SRecord &CurrentRecord() { return records.back(); }

private:
	std::vector<uint8_t> vertices;
	std::vector<SRecord> records;
	std::vector<CVec4> recordBounds;
	SBox box;
	SBox wholeBox;
	int32_t quadCount = 0;
	bool open = false;
};

class CTnLParticlesGeometry : public CBaseParticlesGeometry
{
	OBJECT_NOCOPY_METHODS(CTnLParticlesGeometry);

public:
	static constexpr uint32_t CLASS_ID = 0x1561152;

	CTnLParticlesGeometry() = default;
	explicit CTnLParticlesGeometry(const SCameraFrame &frame) : frame(frame) {}
	int32_t GetVertexFormat() const override;
	int Serialize(IBinSaver &saver) override;

protected:
	void WriteVertices(uint8_t *first, const CVec3 corners[4], uint32_t colour, const SQuadUV uv[4]) override;

private:
	SCameraFrame frame;
};

class CShaderParticlesGeometry : public CBaseParticlesGeometry
{
	OBJECT_NOCOPY_METHODS(CShaderParticlesGeometry);

public:
	static constexpr uint32_t CLASS_ID = 0x1561151;

	CShaderParticlesGeometry() = default;
	CShaderParticlesGeometry(const SCameraFrame &frame, uint32_t normal) : frame(frame), normal(normal) {}
	int32_t GetVertexFormat() const override;
	int Serialize(IBinSaver &saver) override;

protected:
	void WriteVertices(uint8_t *first, const CVec3 corners[4], uint32_t colour, const SQuadUV uv[4]) override;

private:
	SCameraFrame frame;
	uint32_t normal = 0;
};

// The triangle lists of a particle geometry's records, one per record: the
// record's quads over the device's shared quad index list. The light pass
// draws lit particle records through them, as the render lists draw any
// group's elements.
class CParticlesTriList : public CFuncBase<std::vector<NGfx::STriListRange>>
{
	OBJECT_NOCOPY_METHODS(CParticlesTriList);

public:
	static constexpr uint32_t CLASS_ID = 0x1561150;

	void AddRecord(int32_t quads)
	{
		recordQuads.push_back(quads);
		changed = true;
	}
	const std::vector<int32_t> &GetRecordQuads() const { return recordQuads; }
	bool NeedUpdate() override { return changed; }
	void Recalc() override;
	// The quad counts; a loaded list makes its ranges again.
	int Serialize(IBinSaver &saver) override;

private:
	std::vector<int32_t> recordQuads;
	bool changed = false;
};
} // namespace NGScene
