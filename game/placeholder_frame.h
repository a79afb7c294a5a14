#pragma once
// The frame the placeholder screens show until the scene layer draws: the
// back buffer cleared to one colour and presented through the graphics
// device, at most 60 times a second.
namespace NGame
{
void DrawPlaceholderFrame();
} // namespace NGame
