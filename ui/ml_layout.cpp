/*
 * Turns the appended entries into positioned objects. AddObject and AddSpecial stamp the current
 * format on what they append, so SetFormat affects later entries alone. Layout measures the
 * objects, then walks them with an SMLLineState that gathers one line at a time; NewLine aligns
 * that line, moves down and places waiting floats. Objects get their positions when NewLine runs,
 * so the entries must end with a break. Draw and AddRects use those positions and must follow
 * Layout.
 */
#include "ui/ml_layout.h"

#include "misc/class_registry.h"

REGISTER_CLASS(NUI::CMLLayout::CLASS_ID, NUI::CMLLayout)

namespace NUI
{
namespace
{
bool IsLive(const IMLObject *object) { return object != nullptr && !object->IsContentsDestroyed(); }
} // namespace

int CMLLayout::SEntry::Serialize(IBinSaver &saver)
{
	saver.Add(1, &nKind);
	saver.AddObj(2, &pObject);
	return 0;
}

void CMLLayout::AddObject(IMLObject *object)
{
	SEntry entry;
	entry.nKind = ML_ENTRY_WORD;
	entry.pObject = object;
	if (object)
		object->SetFormat(format);
	entries.push_back(entry);
}

void CMLLayout::AddSpecial(int32_t kind, IMLObject *object)
{
	SEntry entry;
	entry.nKind = kind;
	entry.pObject = object;
	if (IsLive(object))
		object->SetFormat(format);
	entries.push_back(entry);
}

void CMLLayout::Layout(float width)
{
	fWidth = width;
	for (SEntry &entry : entries)
		if (IsLive(entry.pObject.GetPtr()))
			entry.pObject->Measure();
	SMLLineState state;
	state.rightMargin = width;
	for (SEntry &entry : entries)
	{
		if (entry.nKind == ML_ENTRY_BREAK)
			NewLine(&state);
		IMLObject *object = entry.pObject.GetPtr();
		if (!IsLive(object))
			continue;
		// Comes before the size is read, because a tab's width depends on how full the line
		// already is.
		object->PrepareLine(state);
		const CVec2 objectSize = object->GetSize();
		const int32_t flow = object->GetFormat().nFlow;
		switch (flow)
		{
		case ML_FLOW_NONE:
		case ML_FLOW_LEFT:
		case ML_FLOW_RIGHT:
		case ML_FLOW_CENTER:
		case ML_FLOW_JUSTIFY:
		case ML_FLOW_NOWRAP:
			// No-wrap objects skip the width test. The others move to a new line when they don't
			// fit, and one wider than the whole room is still placed there.
			if (flow != ML_FLOW_NOWRAP && state.rightMargin - state.leftMargin < state.lineWidth + objectSize.x)
				NewLine(&state);
			// Spaces at the start of a line are dropped, so a wrapped line begins flush with its
			// margin.
			if (!(entry.nKind == ML_ENTRY_SPACE && state.line.empty()))
			{
				state.line.push_back(object);
				state.lineWidth += objectSize.x;
				if (objectSize.y > state.lineHeight)
					state.lineHeight = objectSize.y;
			}
			break;
		case ML_FLOW_WRAP_LEFT:
			state.leftFloats.push_back(object);
			break;
		case ML_FLOW_WRAP_RIGHT:
			state.rightFloats.push_back(object);
			break;
		default:
			break;
		}
	}
	size = CVec2(state.widest, state.y);
}

void CMLLayout::NewLine(SMLLineState *state)
{
	// The order matters: alignment needs the old y, margins and height, floats need the new y, and
	// the margins may widen only after that.
	AlignLine(state);
	state->line.clear();
	// A line with no height moves down by the height of the last filled one, so a blank line
	// shows; before the first filled line that is 0.
	if (state->lineHeight == 0)
		state->y += state->previousHeight;
	else
	{
		state->previousHeight = state->lineHeight;
		state->y += state->lineHeight;
	}
	state->lineWidth = 0;
	state->lineHeight = 0;
	PlaceFloats(state);
	if (state->y > state->leftFloatBottom)
		state->leftMargin = 0;
	if (state->y > state->rightFloatBottom)
		state->rightMargin = fWidth;
}

void CMLLayout::AlignLine(SMLLineState *state)
{
	if (state->line.empty())
		return;
	float x = state->leftMargin;
	float added = 0;
	const float room = state->rightMargin - state->leftMargin;
	// The first object's flow decides for the whole line.
	switch (state->line.front()->GetFormat().nFlow)
	{
	case ML_FLOW_RIGHT:
		x = state->rightMargin - state->lineWidth;
		break;
	case ML_FLOW_CENTER:
		x = state->leftMargin + (room - state->lineWidth) * 0.5f;
		break;
	case ML_FLOW_JUSTIFY:
		// With room 100 and four objects totalling 80, each is followed by a gap of 5.
		added = (room - state->lineWidth) / static_cast<float>(state->line.size());
		break;
	default:
		break;
	}
	for (IMLObject *object : state->line)
	{
		const CVec2 objectSize = object->GetSize();
		float y = state->y;
		switch (object->GetFormat().nVertical)
		{
		case ML_VERTICAL_TOP:
			break;
		case ML_VERTICAL_BOTTOM:
			y = state->y + state->lineHeight - objectSize.y;
			break;
		default:
			y = state->y + (state->lineHeight - objectSize.y) * 0.5f;
			break;
		}
		object->SetPosition(x, y);
		x += objectSize.x;
		if (x > state->widest)
			state->widest = x;
		x += added;
	}
}

// Several floats waiting at once stand side by side, because each one moves the margin inwards for
// the next.
void CMLLayout::PlaceFloats(SMLLineState *state)
{
	for (IMLObject *object : state->leftFloats)
	{
		const CVec2 objectSize = object->GetSize();
		object->SetPosition(state->leftMargin, state->y);
		if (state->leftMargin + objectSize.x > state->widest)
			state->widest = state->leftMargin + objectSize.x;
		state->leftMargin += objectSize.x;
		if (state->y + objectSize.y > state->leftFloatBottom)
			state->leftFloatBottom = state->y + objectSize.y;
	}
	for (IMLObject *object : state->rightFloats)
	{
		const CVec2 objectSize = object->GetSize();
		object->SetPosition(state->rightMargin - objectSize.x, state->y);
		if (state->rightMargin > state->widest)
			state->widest = state->rightMargin;
		state->rightMargin -= objectSize.x;
		if (state->y + objectSize.y > state->rightFloatBottom)
			state->rightFloatBottom = state->y + objectSize.y;
	}
	state->leftFloats.clear();
	state->rightFloats.clear();
}

void CMLLayout::Draw(IMLView *view, const CVec2 &origin, const CTRect<float> &clip)
{
	for (SEntry &entry : entries)
		if (IsLive(entry.pObject.GetPtr()))
			entry.pObject->Draw(view, origin, clip);
}

void CMLLayout::AddRects(nstl::vector<CTRect<float>> *rects, const CVec2 &origin, const CTRect<float> &clip)
{
	for (SEntry &entry : entries)
		if (IsLive(entry.pObject.GetPtr()))
			entry.pObject->AddRects(rects, origin, clip);
}

int CMLLayout::Serialize(IBinSaver &saver)
{
	saver.Add(5, &format);
	saver.Add(6, &size);
	saver.Add(7, &entries);
	return 0;
}
} // namespace NUI
