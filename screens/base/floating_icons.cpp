// Icons that rise and fade over world points (the adventure screen's gains
// and losses): expired icons leave the list, the others are projected through
// the camera of the frame.
#include <algorithm>
#include <cmath>

#include "misc/transform_stack.h"
#include "screens/base/base_screen.h"
#include "screens/base/ui_visitor.h"

namespace NUI
{
namespace
{
// The blend mode floating icons are drawn with.
constexpr int32_t ICON_BLEND_MODE = 3;
} // namespace

// The numbers are the tags the fields are stored under, so a saved icon is read back by them.
// Changing or reusing one breaks existing saves.
int SFloatingIcon::Serialize(IBinSaver &saver)
{
	saver.Add(2, &startTime);
	saver.Add(3, &position);
	saver.Add(4, &drift);
	saver.Add(5, &duration);
	saver.AddObj(6, &icon);
	return 0;
}

// Returns false once the life is over, leaving the frame untouched. Drift is in fractions of the
// screen, so the same icon rises in proportion at each resolution.
bool ComputeFloatingIconFrame(const SFloatingIcon &icon, uint32_t now, const CVec2 &projected, const CVec2 &screenSize,
	SFloatingIconFrame *frame)
{
	if (now >= icon.startTime + static_cast<uint32_t>(icon.duration))
		return false;
	// Times are unsigned: an icon that has not started yet has a negative age.
	const int32_t age = static_cast<int32_t>(now - icon.startTime);
	// A duration of zero would divide by zero, so it counts as a finished life. Before the start
	// the clamp holds f at 0 and the icon waits at its projected point.
	float f = icon.duration > 0 ? static_cast<float>(age) / static_cast<float>(icon.duration) : 1.0f;
	f = std::clamp(f, 0.0f, 1.0f);
	frame->point = CVec2(projected.x + f * icon.drift.x * screenSize.x, projected.y + f * icon.drift.y * screenSize.y);
	// Before its start an icon fades in exponentially: 100 ms early gives exp(-1), an opacity of
	// 94. At the start it is 255, and halfway through its life sqrt(0.5) gives 180.
	const float opacity = age < 0 ? std::exp(0.01f * static_cast<float>(age)) : std::sqrt(1.0f - f);
	frame->opacity = std::clamp(static_cast<int32_t>(std::lround(opacity * 255.0f)), 0, 255);
	return true;
}

void CFloatingIconList::Add(uint32_t startTime, const CVec3 &position, const CVec2 &drift, int32_t duration,
	NGScene::CIconOutliner *icon)
{
	SFloatingIcon entry;
	entry.startTime = startTime;
	entry.position = position;
	entry.drift = drift;
	entry.duration = duration;
	entry.icon = icon;
	icons.push_back(entry);
}

// The limit is exclusive: with now 2000 and span 500, a start at 1500 does not count but one at
// 1501 does, and so does a start still to come.
bool CFloatingIconList::NoneStartedWithin(uint32_t now, uint32_t span) const
{
	for (const SFloatingIcon &icon : icons)
		if (icon.startTime > now - span)
			return false;
	return true;
}

void CFloatingIconList::Draw(uint32_t now, CUIVisitor *visitor, const NGScene::SDrawRequest &camera)
{
	CTransformStack stack;
	stack.SetPerspectiveForScreen(camera.screen, camera.fovDegrees, camera.nearZ, camera.farZ, CVec2(0, 0));
	stack.SetCamera(camera.camera);
	const CVec2 screenSize = visitor->GetScreenSize();
	for (auto it = icons.begin(); it != icons.end();)
	{
		SFloatingIconFrame frame;
		CVec2 projected;
		const bool visible = stack.ProjectToScreen(it->position, screenSize, &projected);
		// Expiry is tested before visibility, so icons out of view are removed too.
		if (!ComputeFloatingIconFrame(*it, now, projected, screenSize, &frame))
		{
			it = icons.erase(it);
			continue;
		}
		if (visible && it->icon)
			DrawFloatingIconFrame(visitor, it->icon, frame);
		++it;
	}
}

void DrawFloatingIconFrame(CUIVisitor *visitor, NGScene::CIconOutliner *icon, const SFloatingIconFrame &frame)
{
	const float width = static_cast<float>(icon->GetTextureWidth());
	const float height = static_cast<float>(icon->GetTextureHeight());
	const uint32_t a = static_cast<uint32_t>(frame.opacity);
	SRectList rects;
	// The opacity goes into all four bytes, fading colour along with alpha: 128 gives 0x80808080.
	rects.Add(frame.point.x, frame.point.y, width, height, 0, 0, width, height, (a << 24) | (a << 16) | (a << 8) | a);
	visitor->DrawTexture(icon, ICON_BLEND_MODE, rects);
}
} // namespace NUI
