#pragma once
// "Certidões Negativas de Débitos Tributários": every recorded clearance certificate with its
// taxpayer; issues new ones and reprints negative ones.

#include "Tarvik.UI.Base.Lista.h"

class QAction;
class QPushButton;

class TFCertidoesNegativas : public Tarvik::TFTarvikUIBaseLista {
    Q_OBJECT
public:
    explicit TFCertidoesNegativas(QWidget *AParent = nullptr);

    static QString SqlCertidoes();

    QPushButton *bt_nova_certidao, *bt_imprimir_certidao, *bt_filtrar_certidoes, *bt_exportar;
    QAction *MenuNovaCertidao, *MenuImprimirCertidao, *MenuFiltrarCertidoes;

    void NovaCertidao();
    void ImprimirCertidao();

protected:
    void HabilitarBotoes() override;
    void HabilitarMenu() override;
    // Double click prints only a negative certificate; Enter prints any (a positive one is refused).
    void Editar() override;
    void AdicionarItensLocalizar(Tarvik::TFFiltroSimples &ADialogo) override;
    QString TituloExportacao() const override { return QStringLiteral("CERTIDÕES NEGATIVAS DE DÉBITOS TRIBUTÁRIOS"); }
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    bool LinhaNegativa() const;
    bool FEscolhaPeloTeclado = false;
};
