#pragma once
// Post processes: after the main passes of a frame a post process draws
// again the scene parts bound to it. A binder ties one post process to one
// scene part; the scene keeps plain references to its binders and, once per
// drawn frame, hands each post process the list of its parts that were drawn
// in this frame and are in view.
#include <cstdint>
#include <vector>

#include "fileio/value_nodes.h"
#include "gfx/geometry.h"
#include "gfx/render_context.h"

namespace NGScene
{
// A part as drawn in this frame: the vertices and the triangle lists of the
// combined block that holds it, and its index among the block's elements.
struct SPostProcessEntry
{
	CPtrFuncBase<NGfx::CGeometry> *geometry = nullptr;
	CFuncBase<std::vector<NGfx::STriListRange>> *triLists = nullptr;
	int32_t index = 0;
};

class IPostProcess : public CObjectBase
{
public:
	// Draws the listed parts with the post process's effect.
	virtual void Apply(NGfx::SRenderContext &context, const std::vector<SPostProcessEntry> &entries) = 0;
};

class CPostProcessBinder : public CObjectBase
{
	OBJECT_BASIC_METHODS(CPostProcessBinder);

public:
	CPostProcessBinder() = default;
	explicit CPostProcessBinder(IPostProcess *postProcess) : postProcess(postProcess) {}
	CObjectBase *GetPart() const { return part.GetPtr(); }
	void SetPart(CObjectBase *value) { part = value; }
	IPostProcess *GetPostProcess() const { return postProcess.GetPtr(); }
	// Alive with a live part.
	bool IsBound() const { return IsValid(this) && IsValid(part); }
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<CObjectBase> part;
	CPtr<IPostProcess> postProcess;
};

// Draws the triangles of every entry through the context (geometry and
// triangle lists refreshed first) and flushes; entries without geometry are
// skipped. Post processes call it after setting their effect.
void DrawPostProcessEntries(NGfx::SRenderContext &context, const std::vector<SPostProcessEntry> &entries);
} // namespace NGScene
