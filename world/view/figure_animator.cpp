/*
 * Keeps one factory pointer for the whole program, null at the start; installing another hands
 * back the old one, so a caller can restore it later.
 */
#include "world/view/figure_animator.h"

namespace NWorld
{
namespace
{
TFigureAnimatorFactory figureAnimatorFactory = nullptr;
} // namespace

TFigureAnimatorFactory SetFigureAnimatorFactory(TFigureAnimatorFactory factory)
{
	const TFigureAnimatorFactory previous = figureAnimatorFactory;
	figureAnimatorFactory = factory;
	return previous;
}

IFigureAnimator *CreateFigureAnimator(NDb::SModel *model)
{
	if (model == nullptr || figureAnimatorFactory == nullptr)
		return nullptr;
	return figureAnimatorFactory(model);
}
} // namespace NWorld
