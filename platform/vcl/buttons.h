// A button with a picture beside its caption; of kind close, it closes its window.
#pragma once

#include "stdctrls.h"

enum class TBitBtnKind { bkClose };

class TBitBtn : public TButton {
public:
    explicit TBitBtn(QWidget* parent);
    const char* ClassName() const override { return "TBitBtn"; }

    // bkClose: the caption "&Close", an open door left of it, and a click closes the window.
    void SetKind(TBitBtnKind kind);
};
