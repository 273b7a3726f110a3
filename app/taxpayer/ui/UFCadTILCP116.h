#pragma once
// The service list of Complementary Law 116/2003: listed and picked only.

#include "UFCadTabelaInterna.h"

class TFCadTILCP116 : public TFCadTabelaInterna {
    Q_OBJECT
public:
    explicit TFCadTILCP116(QWidget *AParent = nullptr);
};
