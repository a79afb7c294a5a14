#pragma once
// A visual object of the world: something the render world and the AI map
// build a representation of. They reach it through its two Visit operations.
#include "misc/object_base.h"

namespace NVisit
{
class IAIVisitor;
class IRenderVisitor;

class IVisObj : virtual public CObjectBase
{
public:
	virtual void Visit(IAIVisitor *visitor) = 0;
	virtual void Visit(IRenderVisitor *visitor) = 0;
};
} // namespace NVisit
