#pragma once
// A world object for render tests: the heroes' figure (model and animation
// set 15001: idle00, move, attack, death) described by one animated command
// over the keys the test gives.
#include "scene/records/model_records.h"
#include "world/view/render_cmd.h"
#include "world/view/render_visitor.h"
#include "world/state/vis_obj.h"

namespace NRenderTest
{
constexpr int32_t HERO_FIGURE = 15001;

class CFigure : public NVisit::IVisObj
{
	OBJECT_NOCOPY_METHODS(CFigure);

public:
	nstl::vector<NVisit::SPlacedPart> keys;
	CPtr<NVisit::CRenderCmd> command;

	void Visit(NVisit::IAIVisitor *) override {}
	void Visit(NVisit::IRenderVisitor *visitor) override
	{
		const CObj<NVisit::CRenderCmd> made = new NVisit::CRenderCmdAnimMesh(0, 0, NDb::Get<NDb::SModel>(HERO_FIGURE),
			NDb::Get<NDb::SAnimSet>(HERO_FIGURE), keys, {}, 0, nullptr, 0, 0, 0, {});
		command = made;
		visitor->AddRenderCmd(made);
	}
};

inline NVisit::SPlacedPart FigureKey(uint32_t time, int32_t kind, const CVec3 &at, NVisit::CAnimationPath *path = nullptr)
{
	NVisit::SPlacedPart key;
	key.startTime = time;
	key.kind = kind;
	MakeFBTransformPos(&key.placement, at);
	key.path = path;
	return key;
}
} // namespace NRenderTest
