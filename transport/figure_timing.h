#pragma once
// Times the world's animated figures from the animation files themselves:
// an animation lasts its file's duration (divided by the speed it plays at)
// and its marks lie where the file's first text track puts them. Installed
// as the world's figure-animator factory until a skeleton animator of the
// render world takes the seam over; it poses nothing.
namespace NDb
{
struct SModel;
}
namespace NWorld
{
class IFigureAnimator;
}

namespace NWorld
{
// A timing animator for a model with a skeleton; null for a model without one.
IFigureAnimator *CreateFileFigureAnimator(NDb::SModel *model);
} // namespace NWorld
