#pragma once
// An indicator: a graph part of its own (colours 1 to 3 in the up, down and
// flat colour fields) over a parent graph, with its kind, parameters and
// the value range of its outputs.
#include "charts/Graph.h"

#include <cstdint>

// The parameters of one indicator.
struct INDPARAMS {
    int32_t IndID = 0;
    int32_t Placement = 0;       // 1 the parent's price scale, 2 the volume row, 0 a scale of its own
    int32_t Periods1 = 0;
    int32_t Periods2 = 0;
    int32_t Periods3 = 0;
    int32_t Periods4 = 0;
    int32_t PriceField = 0;
    int32_t AverageMethod = 0;
    int32_t RatioMethod = 0;
    int32_t HShift = 0;
    float VShift = 0;
    float Level1 = 0;
    float Level2 = 0;
    float Level3 = 0;
    double Deviations = 0;
    double InitialStep = 0;
    double MaximumStep = 0;
    int32_t PolyOrder = 0;
    int32_t Reserved = 1;
    uint8_t FullRange = 0;
    uint8_t VolumeAdjusted = 0;
    uint8_t Oscillator = 0;
    uint8_t VolumeInTrades = 0;
    uint8_t Attached = 0;
    int32_t AutoApply = 0;
};

class CGraphIndicator : public CGraph {
public:
    CGraphIndicator();
    CGraphIndicator(CGraph* parent, int id);
    ~CGraphIndicator() override;

    // Remakes brushes 1 to 3, pens 1 to 4 and effective colours 1 to 3.
    void UpdateColors();

    CGraph* m_pParent = nullptr;    // null for prototypes and default-made objects
    int32_t m_nKind = 23;           // the moving average
    INDPARAMS m_params;
    // The value range of the outputs, rebuilt by every recalculation.
    bool m_bRangeValid = false;
    double m_dRangeMin = 0;
    double m_dRangeMax = 0;
};
