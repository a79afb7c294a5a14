/*
 * Draws the listed parts again in one constant colour, read fresh from the colour node before the
 * effect and the render states are set.
 */
#include "scene/decals/post_colorer.h"

#include "fileio/bin_saver.h"
#include "gfx/device_effects.h"
#include "misc/class_registry.h"

REGISTER_CLASS(0x022A2151, NGScene::CPostColorer)

namespace NGScene
{
void CPostColorer::Apply(NGfx::SRenderContext &context, const std::vector<SPostProcessEntry> &entries)
{
	// Stays zero without a live colour node; the entries are drawn all the same.
	CVec4 value(0, 0, 0, 0);
	if (IsValid(colour))
	{
		colour->Refresh();
		colourVersion = colour->GetVersion();
		value = colour->GetValue();
	}
	context.Apply();
	NGfx::SEffConstLight(value).Apply(context);
	context.SetBlendMode(NGfx::BLEND_PREMULTIPLIED);
	context.SetDepthMode(1);
	context.SetStencil(0, 0, -1);
	DrawPostProcessEntries(context, entries);
}

int CPostColorer::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &colour);
	if (saver.IsReading())
		colourVersion = 0;
	return 0;
}
} // namespace NGScene
