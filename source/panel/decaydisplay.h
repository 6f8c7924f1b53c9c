//------------------------------------------------------------------------
// The editor's decay display: the reverberation time over frequency (log
// axis, 50 Hz to 20 kHz) as the current settings give it, with the input
// low-pass response behind it. It follows the four parameters that shape
// the decay and redraws when one of them changes.
//------------------------------------------------------------------------
#pragma once

#include "decaymodel.h"
#include "parameterwatcher.h"

#include "base/source/fobject.h"
#include "public.sdk/source/vst/vsteditcontroller.h"
#include "vstgui/lib/cfont.h"
#include "vstgui/lib/cview.h"

#include <vector>

namespace NQ
{

class DecayDisplay : public VSTGUI::CView
{
public:
	struct Colors
	{
		VSTGUI::CColor curve{79, 179, 255};
		VSTGUI::CColor grid{52, 58, 69};
		VSTGUI::CColor text{138, 147, 163};
		VSTGUI::CColor input{138, 147, 163};
	};

	DecayDisplay (const VSTGUI::CRect& size, Steinberg::Vst::EditController* controller, const Colors& colors,
	              VSTGUI::CFontRef axisFont, VSTGUI::CFontRef titleFont);
	~DecayDisplay () noexcept override;

	void draw (VSTGUI::CDrawContext* context) override;
	bool removed (VSTGUI::CView* parent) override;

	/** The model of the settings shown now. */
	const DecayModel& model () const { return current; }
	/** Reads the parameters again; redraws if they changed. */
	void parametersChanged ();
	/** A picture read by its description: the decay time at 1 kHz, 125 Hz and 8 kHz. */
	bool getAccessibleInfo (int32_t part, VSTGUI::AccessibleInfo& info) override;

	/** The parameters the display follows. */
	static constexpr Steinberg::Vst::ParamID kFollowed[] = {4, 5, 7, 8};

private:
	DecayModel::Settings readSettings () const;
	void unwatch ();
	void computeCurves ();

	Steinberg::Vst::EditController* controller;
	Colors colors;
	VSTGUI::SharedPointer<VSTGUI::CFontDesc> axisFont;
	VSTGUI::SharedPointer<VSTGUI::CFontDesc> titleFont;
	Steinberg::IPtr<ParameterWatcher> watcher;
	DecayModel::Settings shown;
	DecayModel current;
	std::vector<double> decayCurve, inputCurve;
	double decayAt1k{0.};
};

} // namespace NQ
