#pragma once

#include "viewcreators.h"

namespace VSTGUI
{
namespace UIViewCreator
{

/** "COnOffButton": a two-state bitmap button (the bitmap is the CView's). */
struct OnOffButtonCreator : TableCreator
{
	OnOffButtonCreator ();
	CView* create (const UIAttributes& attributes, const IUIDescription* description) const override;
};

} // namespace UIViewCreator
} // namespace VSTGUI
