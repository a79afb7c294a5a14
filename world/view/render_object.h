#pragma once
// The versioned description of how one figure of the world is shown: a model
// with its animated figure (the timeline of its animations), an optional
// effect played along the same path, a timeline that switches the figure's
// visibility, effects and sounds placed at points of the world, other render
// objects shown with it for a time, and colour filters.
//
// Map objects, heroes, ships, towns, combat units and cut-scene actors own
// render objects. A render object is not itself mirrored to the views: its
// owner is, and the owner's render visit calls Visit here, which turns the
// description into render commands. Every change marks the object changed,
// so the description travels with the world's versions and saved games.
#include <cstdint>

#include "fileio/resource_db.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "world/records/db_external_records.h"
#include "world/state/rm_base.h"
#include "world/view/animated_creature.h"
#include "world/view/render_cmd.h"

namespace NWorld
{
class CRenderObject : public CRMBase
{
	OBJECT_BASIC_METHODS(CRenderObject);

public:
	static constexpr uint32_t CLASS_ID = 0xB4603140;

	// From the time on, the figure is shown or hidden.
	struct SVisibilityEntry
	{
		uint32_t time = 0;
		uint8_t visible = 0;
		// Chunks 2 time, 3 visible.
		int Serialize(IBinSaver &saver);
	};
	// Another render object shown with this one, as static meshes, within the times.
	struct SRenderAttachment
	{
		uint32_t startTime = 0;
		uint32_t endTime = 0;
		CObj<CRenderObject> renderObject;
		// Chunks 2 start, 3 end, 4 the render object.
		int Serialize(IBinSaver &saver);
	};
	// An effect and a sound at a point of the world, from the time on.
	struct SPlacedEffect
	{
		CVec3 position;
		// Radians about the vertical axis.
		float angle = 0;
		uint32_t time = 0;
		NDb::CRecordRef<NDb::SSound> sound;
		NDb::CRecordRef<NDb::SEffect> placedEffect;
		// Chunks 2 position, 3 angle, 4 time, 5 sound, 6 effect.
		int Serialize(IBinSaver &saver);
	};
	// A colour filter (four parameters) over the object's drawing within the times.
	struct SPostFilterEntry
	{
		uint32_t startTime = 0;
		uint32_t endTime = 0;
		CVec4 filter;
		// Chunks 2 start, 3 end, 4 filter.
		int Serialize(IBinSaver &saver);
	};

	// For loading.
	CRenderObject() = default;
	// Registers with the tracker and makes the figure (registered too) with the
	// model and the animation set; visible, nothing on its timelines.
	CRenderObject(CRMVersionTracker *tracker, NDb::SModel *model, NDb::SEffect *effect, NDb::SAnimSet *animSet);

	// Where the figure is drawn on the terrain: the floor, the cells and flag
	// that go with the model, and the floor's terrain data (held).
	void SetTerrainData(int32_t floorIndex, const nstl::vector<CVec2> &renderCells, uint8_t renderFlag, CObjectBase *terrainData);
	// Switches the figure's visibility from the time on. The first switch at a
	// time after 0 first makes the figure visible from 0 until then.
	void AddEffect(uint32_t time, bool visible);
	void AddEffectAt(uint32_t time, const CVec3 &position, float angle, NDb::SEffect *placedEffect, NDb::SSound *sound);
	void AddAttachment(uint32_t startTime, uint32_t endTime, CRenderObject *renderObject);
	void AddPostFilter(uint32_t startTime, uint32_t endTime, const CVec4 &filter);
	// Empties the visibility timeline, the placed effects, the attachments and the filters.
	void Clear();

	NDb::SModel *GetModel() const { return pModel.GetPtr(); }
	NDb::SEffect *GetEffect() const { return pEffect.GetPtr(); }
	CAnimatedCreature *GetFigure() const { return pFigure.GetPtr(); }
	int32_t GetFloorIndex() const { return nFloorIndex; }
	uint8_t GetRenderFlag() const { return nRenderFlag; }
	const nstl::vector<CVec2> &GetRenderCells() const { return renderCells; }
	CObjectBase *GetTerrainData() const { return pTerrainData.GetPtr(); }
	const nstl::vector<SVisibilityEntry> &GetVisibility() const { return visibility; }
	const nstl::vector<SRenderAttachment> &GetAttachments() const { return attachments; }
	const nstl::vector<SPlacedEffect> &GetEffectsAt() const { return effectsAt; }
	const nstl::vector<SPostFilterEntry> &GetPostFilters() const { return postFilters; }
	const NVisit::SFaderDesc &GetFaderDesc() const { return faderDesc; }
	bool IsVisible() const { return visible; }

	// The views' own operations stay empty: the owner is what they visit.
	using CRMBase::Visit;
	// The model's render node, when the object is visible.
	void VisitModel(NVisit::IRenderVisitor *visitor);
	// Hands the visitor the render commands of the whole description, in an
	// order that matters (a colour filter applies to the commands before it):
	// the figure's model and effect per visible stretch of the timeline
	// (animated, or as static meshes when asStatic), the placed effects and
	// sounds, the attachments (each drawn as static meshes within its times),
	// the colour filters. defaultStart and defaultEnd bound the figure when it
	// has nothing queued (0: open); ownerId and the fader description go to
	// the commands.
	void Visit(NVisit::IRenderVisitor *visitor, bool asStatic, uint32_t defaultStart, uint32_t defaultEnd, int32_t ownerId,
		const NVisit::SFaderDesc &fader);

	// Chunk 1 the world-object part, 2 model, 3 effect, 4 figure, 5 floor
	// index, 6 render flag, 7 render cells, 8 terrain data, 9 visibility,
	// 10 attachments, 11 placed effects, 12 filters, 13 fader description,
	// 14 visible.
	int Serialize(IBinSaver &saver) override;

private:
	void VisitFigure(NVisit::IRenderVisitor *visitor, bool asStatic, uint32_t defaultStart, uint32_t defaultEnd, int32_t ownerId,
		const NVisit::SFaderDesc &fader);

	NDb::CRecordRef<NDb::SModel> pModel;
	NDb::CRecordRef<NDb::SEffect> pEffect;
	CObj<CAnimatedCreature> pFigure;
	int32_t nFloorIndex = 0;
	uint8_t nRenderFlag = 0;
	nstl::vector<CVec2> renderCells;
	CObj<CObjectBase> pTerrainData;
	nstl::vector<SVisibilityEntry> visibility;
	nstl::vector<SRenderAttachment> attachments;
	nstl::vector<SPlacedEffect> effectsAt;
	nstl::vector<SPostFilterEntry> postFilters;
	// Kept and saved with the object; the drawing uses the description its owner gives.
	NVisit::SFaderDesc faderDesc;
	bool visible = true;
	// Set while the object is being visited, so that attachments that lead
	// back to it are not followed round forever. Not part of the state.
	bool bVisiting = false;
};
} // namespace NWorld
