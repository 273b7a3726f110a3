/*
 * Edits the parameters of the municipality in a tabbed form bound to one TParametro. The
 * constructor builds the pages and binds the editors whose value maps straight to a field;
 * ObjectToForm and FormToObject add the values that need translating, such as the bank flags. A
 * save passes through ValidarParametros, then BeforeSave rechecks the certificate number,
 * AfterSave stores the pictures, and Salvar moves the habite-se sequence last. FCertidaoExibida
 * and FHabiteExibido remember the numbers as shown, so a number the user left alone neither blocks
 * the save nor overwrites a newer one.
 */
#include "UFParametrosEmpresa.h"

#include "DataService.Interfaces.Cadastros.h"
#include "DataService.Interfaces.Documentos.h"
#include "Entidades.Klv.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.UI.ButtonEdit.Manager.h"
#include "Tarvik.UI.GridFilter.h"
#include "Tarvik.UI.Interaction.h"
#include "Tarvik.Utils.Encryption.h"
#include "UDialogUtils.h"
#include "UFCadModelosCertidaoNegativa.h"
#include "UFCadReceitas.h"
#include "UFCadTINotaNumeracao.h"
#include "UFuncoes.h"
#include "UMensagemUsuario.h"
#include "uGlobalConfig.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

using namespace Tarvik;

// The state combo is filled from this list and ObjectToForm selects by position in it, so list and
// combo must keep the same order: "MG" is item 10 in both. A state that is not here gives -1,
// which shows no state.
const QStringList TFParametrosEmpresa::Ufs = {
    QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AM"), QStringLiteral("AP"), QStringLiteral("BA"),
    QStringLiteral("CE"), QStringLiteral("DF"), QStringLiteral("ES"), QStringLiteral("GO"), QStringLiteral("MA"),
    QStringLiteral("MG"), QStringLiteral("MS"), QStringLiteral("MT"), QStringLiteral("PA"), QStringLiteral("PB"),
    QStringLiteral("PE"), QStringLiteral("PI"), QStringLiteral("PR"), QStringLiteral("RJ"), QStringLiteral("RN"),
    QStringLiteral("RO"), QStringLiteral("RR"), QStringLiteral("RS"), QStringLiteral("SC"), QStringLiteral("SE"),
    QStringLiteral("SP"), QStringLiteral("TO")};
const QString TFParametrosEmpresa::MsgCnpjInvalido = QStringLiteral("CNPJ inválido");
const QString TFParametrosEmpresa::MsgLogradouroObrigatorio = QStringLiteral("O campo \"Logradouro\" é obrigatório!");
const QString TFParametrosEmpresa::MsgBairroObrigatorio = QStringLiteral("O campo \"Bairro\" é obrigatório!");
const QString TFParametrosEmpresa::MsgTetoMulta =
    QStringLiteral("O valor do teto da multa deverá ser maior que o valor da multa diária!");
const QString TFParametrosEmpresa::MsgSerieNota = QStringLiteral("A série da nota fiscal deve ser diferente de \"000\"!");
const QString TFParametrosEmpresa::MsgValidadeCertidao = QStringLiteral("A validade da certidão deve ser maior que zero!");
// Used twice: by ValidarParametros before the save starts and by BeforeSave once the save is
// running.
const QString TFParametrosEmpresa::MsgProxNumeroCertidao =
    QStringLiteral("O valor do próximo número da certidão negativa não pode ser usado!\n"
                   "Já existem certidões emitidas com uma numeração superior ao informado nos parâmetros.");
// Shown by ValidarParametros, and again by Salvar if the number stopped being valid while the
// other settings were being saved.
const QString TFParametrosEmpresa::MsgProxNumeroHabite =
    QStringLiteral("O valor do próximo número do habite-se não pode ser usado!\n"
                   "Já existem habite-se emitidos com uma numeração superior ao informado nos parâmetros.");
const QString TFParametrosEmpresa::MsgImagemInvalida = QStringLiteral("Arquivo de imagem inválido!");
// Only narrows what the dialog offers. Whether the chosen file really is a picture is decided when
// TImagemParametro::Carregar decodes it.
const QString TFParametrosEmpresa::FiltroImagem = QStringLiteral("Imagem JPEG (*.jpg *.jpeg)");

namespace {

// The first text of each pair is the value kept as item data, the second is what the user reads.
// The code compares with the letter "S", so the letters cannot change without changing those
// comparisons and the stored data.
const QList<TOpcao> ParametrosSimNao = {{QStringLiteral("S"), QStringLiteral("S - Sim")},
                                       {QStringLiteral("N"), QStringLiteral("N - Não")}};

// A yes/no list that binds nothing; its value is the letter.
QComboBox *ParametrosComboSimNao(QWidget *AParent, QFormLayout *ALayout, const char *AName, const QString &ALabel)
{
    auto *combo = new QComboBox(AParent);
    combo->setObjectName(QLatin1String(AName));
    for (const TOpcao &opcao : ParametrosSimNao)
        combo->addItem(opcao.Texto, opcao.Valor);
    // Adding the first item to an empty combo selects it. Without this reset an untouched list
    // would read "S" instead of nothing.
    combo->setCurrentIndex(-1);
    combo->setMaximumWidth(110);
    ALayout->addRow(ALabel, combo);
    return combo;
}

// Returns a null text when nothing is selected. It differs from "S", so FormToObject treats an
// unanswered list as a no.
QString ParametrosLetra(const QComboBox *ACombo)
{
    return ACombo->currentIndex() >= 0 ? ACombo->currentData().toString() : QString();
}

// A letter that is not in the list makes findData return -1, which leaves the combo without a
// selection rather than on a wrong answer.
void ParametrosMostrarLetra(QComboBox *ACombo, const QString &ALetra) { ACombo->setCurrentIndex(ACombo->findData(ALetra)); }

// A lookup edit with the found record's description beside it, on one row.
TButtonEdit *ParametrosCampoBusca(QWidget *AParent, QFormLayout *ALayout, const char *AName, const QString &ARotulo,
                                  QLabel *&ALabel)
{
    auto *linha = new QWidget(AParent);
    auto *caixa = new QHBoxLayout(linha);
    caixa->setContentsMargins(0, 0, 0, 0);
    auto *edit = new TButtonEdit(linha);
    edit->setObjectName(QLatin1String(AName));
    // Minimum and maximum are equal to fix the width. The constructor later reads the minimum to
    // restore the width of the street and district editors, so keep both in step.
    edit->setMinimumWidth(95);
    edit->setMaximumWidth(95);
    edit->setMaxLength(7);
    ALabel = new QLabel(linha);
    // The label takes the editor's name with its first three characters replaced: "ed_cidade"
    // gives "lb_cidade". A name without a three-character prefix would lose part of itself.
    ALabel->setObjectName(QStringLiteral("lb_") + QLatin1String(AName).mid(3));
    caixa->addWidget(edit);
    caixa->addWidget(ALabel, 1);
    ALayout->addRow(ARotulo, linha);
    return edit;
}

// A section of a page: a group box with its own form layout.
QFormLayout *ParametrosSecao(QWidget *APage, QBoxLayout *APageLayout, const QString &ATitulo)
{
    auto *grupo = new QGroupBox(ATitulo, APage);
    // The layout is installed on the group box, so callers that need the box as a parent for their
    // widgets get it from the layout's parentWidget().
    auto *form = new QFormLayout(grupo);
    form->setVerticalSpacing(4);
    APageLayout->addWidget(grupo);
    return form;
}

// Adds a page at the end of the tabs and hands its layout back through ALayout. Tab order is
// therefore the order of the calls, not that of the object names: "TabSheet3" is added last.
QWidget *ParametrosPagina(QTabWidget *APages, const char *AName, const QString &ATitulo, QVBoxLayout *&ALayout)
{
    // Created without a parent because addTab makes the tab widget its owner.
    auto *pagina = new QWidget;
    pagina->setObjectName(QLatin1String(AName));
    APages->addTab(pagina, ATitulo);
    ALayout = new QVBoxLayout(pagina);
    ALayout->setSpacing(6);
    return pagina;
}

QPushButton *ParametrosBotao(const QString &ATexto, QWidget *AParent)
{
    auto *botao = new QPushButton(ATexto, AParent);
    botao->setMinimumHeight(24);
    return botao;
}

} // namespace

// ---- TImagemParametro ----

TImagemParametro::TImagemParametro(QWidget *AParent) : QLabel(AParent)
{
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::Box);
    // An explicit minimum replaces the one QLabel derives from its pixmap. Without it a large
    // picture would keep the label, and the page around it, from shrinking.
    setMinimumSize(160, 100);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Decodes ABytes and replaces the current picture only if that works, so a refused file leaves
// both the shown picture and its bytes as they were. AErro may be null when the caller does not
// want the reason.
bool TImagemParametro::Carregar(const QByteArray &ABytes, QString *AErro)
{
    QBuffer buffer;
    buffer.setData(ABytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader leitor(&buffer, "jpeg");
    const QImage figura = leitor.read();
    // A null image is how the reader reports failure; empty input ends here too.
    if (figura.isNull()) {
        if (AErro)
            *AErro = leitor.errorString();
        return false;
    }
    // The encoded bytes are kept next to the decoded picture. SalvarImagens stores and hashes
    // these, so the image is not compressed again and loses no quality from one save to the next.
    FBytes = ABytes;
    FFigura = QPixmap::fromImage(figura);
    mostrar();
    return true;
}

// Empties the widget only; the stored picture is changed when SalvarImagens runs. FFigura has to
// go along with the label's content, otherwise the next resize would bring the picture back
// through mostrar.
void TImagemParametro::Limpar()
{
    FBytes.clear();
    FFigura = QPixmap();
    clear();
}

// Scales again from FFigura, the full-size picture, and not from the pixmap on display. Shrinking
// and enlarging the window repeatedly therefore does not blur it.
void TImagemParametro::resizeEvent(QResizeEvent *AEvent)
{
    QLabel::resizeEvent(AEvent);
    mostrar();
}

void TImagemParametro::mostrar()
{
    // With no picture loaded the label stays as it is; resize events arrive here long before any
    // image does.
    if (FFigura.isNull())
        return;
    // Leaves 4 pixels of each dimension free inside the frame. For contents of 164 x 104 the area
    // is 160 x 100: a 400 x 300 picture is reduced to about 133 x 100, limited by the height,
    // while one of 120 x 80 is shown at its own size.
    const QSize area = contentsRect().size() - QSize(4, 4);
    // Proportional, never enlarged.
    setPixmap(FFigura.width() > area.width() || FFigura.height() > area.height()
                  ? FFigura.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                  : FFigura);
}

// ---- TFParametrosEmpresa ----

TFParametrosEmpresa::TFParametrosEmpresa(QWidget *AParent) : TFTarvikUIBaseCadastro(QStringLiteral("Parâmetros da Empresa"), AParent)
{
    // The order of this constructor matters: first the pages and their editors, then the lookups,
    // which need every edit and label to exist, and the signals last, so that filling the lists
    // does not run the handlers.
    setObjectName(QStringLiteral("FParametrosEmpresa"));
    setMinimumSize(820, 600);
    resize(820, 600);
    SetAlturaCadastro(520);

    // Page 1 "Cadastro": identity, address and revenue codes side by side.
    PageControlCadastro->setTabText(0, QStringLiteral("Cadastro"));
    auto *cadastro = new QHBoxLayout(TabSheet1);
    auto *esquerda = new QVBoxLayout;
    auto *direita = new QVBoxLayout;
    cadastro->addLayout(esquerda, 3);
    cadastro->addLayout(direita, 2);
    auto *identidade = new QFormLayout;
    identidade->setVerticalSpacing(4);
    esquerda->addLayout(identidade);
    ed_cnpj = Campo<&TParametro::Cnpj, TMaskEdit>("ed_cnpj", identidade, QStringLiteral("CNPJ..........:"));
    Vinculos().Of(ed_cnpj)->Digitos();
    // The text of this editor can carry the punctuation of the mask, which is why
    // ValidarParametros reduces it to digits before checking it.
    ed_cnpj->SetEditMask(QStringLiteral("!99.999.999/9999-99;1;_"));
    ed_cnpj->setMaximumWidth(150);
    ed_empresa = Campo<&TParametro::Nome>("ed_empresa", identidade, QStringLiteral("Empresa.......:"));
    MaiusculasAoDigitar(ed_empresa);
    ed_slogan = AddEditor<QLineEdit>("ed_slogan", 0, identidade, QStringLiteral("Slogan........:"));
    Bind<&TParametro::SloganPrefeito>(ed_slogan).TextoVazio();
    MaiusculasAoDigitar(ed_slogan);
    ed_email = AddEditor<QLineEdit>("ed_email", 0, identidade, QStringLiteral("E-mail........:"));
    Bind<&TParametro::Email>(ed_email).TextoVazio();
    ed_email->setMaxLength(100);
    ed_site = AddEditor<QLineEdit>("ed_site", 0, identidade, QStringLiteral("Site..........:"));
    Bind<&TParametro::Site>(ed_site).TextoVazio();
    ed_site->setMaxLength(100);
    auto *linhaFone = new QWidget(TabSheet1);
    auto *caixaFone = new QHBoxLayout(linhaFone);
    caixaFone->setContentsMargins(0, 0, 0, 0);
    // The telephone, the daily fine and its ceiling share one row of the form. They are therefore
    // created on a row widget and bound one by one, instead of each getting a labelled row of its
    // own.
    ed_fone = new QLineEdit(linhaFone);
    ed_fone->setObjectName(QStringLiteral("ed_fone"));
    Bind<&TParametro::Fone>(ed_fone).TextoVazio();
    ed_fone->setMaximumWidth(130);
    caixaFone->addWidget(ed_fone);
    caixaFone->addWidget(new QLabel(QStringLiteral("Juros de Mora:"), linhaFone));
    ed_multa_diaria = new TCurrencyEdit(linhaFone);
    ed_multa_diaria->setObjectName(QStringLiteral("ed_multa_diaria"));
    Bind<&TParametro::MultaDiaria>(ed_multa_diaria).ZeroSeVazio();
    SetTag(ed_multa_diaria, 1);
    ed_multa_diaria->SetDisplayFormat(QStringLiteral(",0.00 %"));
    ed_multa_diaria->setMaximumWidth(80);
    caixaFone->addWidget(ed_multa_diaria);
    caixaFone->addWidget(new QLabel(QStringLiteral("Teto:"), linhaFone));
    ed_multa_teto = new TCurrencyEdit(linhaFone);
    ed_multa_teto->setObjectName(QStringLiteral("ed_multa_teto"));
    Bind<&TParametro::MultaTeto>(ed_multa_teto).ZeroSeVazio();
    SetTag(ed_multa_teto, 1);
    ed_multa_teto->SetDisplayFormat(QStringLiteral(",0.00 %"));
    ed_multa_teto->setMaximumWidth(80);
    caixaFone->addWidget(ed_multa_teto);
    caixaFone->addStretch(1);
    identidade->addRow(QStringLiteral("Fone:"), linhaFone);
    ed_exibir_multa_juros = Campo<&TParametro::ExibirMultaJuros>("ed_exibir_multa_juros", identidade,
                                                                 QStringLiteral("Exibir no DAM:"), ParametrosSimNao);
    ed_exibir_multa_juros->setMaximumWidth(110);

    auto *grupoEndereco = new QGroupBox(QStringLiteral("Endereço"), TabSheet1);
    auto *endereco = new QFormLayout(grupoEndereco);
    endereco->setVerticalSpacing(4);
    esquerda->addWidget(grupoEndereco);
    esquerda->addStretch(1);
    // Neither the state nor the city is bound to the parameters. They only narrow the search for a
    // street and a district, and ObjectToForm works them out again from the stored street.
    ed_uf = AddEditor<QComboBox>("ed_uf", 0, endereco, QStringLiteral("Estado.....:"));
    ed_uf->addItems(Ufs);
    // Filling the list selects its first state. Left so, "AC" would look like the user's choice
    // and habilitarEndereco would open the city for it.
    ed_uf->setCurrentIndex(-1);
    ed_uf->setMaximumWidth(70);
    ed_cidade = ParametrosCampoBusca(grupoEndereco, endereco, "ed_cidade", QStringLiteral("Cidade:"), lb_cidade);
    ed_logradouro = ParametrosCampoBusca(grupoEndereco, endereco, "ed_logradouro", QStringLiteral("Logradouro.:"), lb_logradouro);
    ed_numero = Campo<&TParametro::EnderecoNumero>("ed_numero", endereco, QStringLiteral("Número:"));
    ed_numero->setMaximumWidth(120);
    MaiusculasAoDigitar(ed_numero);
    ed_complemento = Campo<&TParametro::EnderecoComplemento>("ed_complemento", endereco, QStringLiteral("Complemento:"));
    MaiusculasAoDigitar(ed_complemento);
    ed_cep = Campo<&TParametro::Cep>("ed_cep", endereco, QStringLiteral("CEP:"));
    ed_cep->setMaximumWidth(90);
    ed_bairro = ParametrosCampoBusca(grupoEndereco, endereco, "ed_bairro", QStringLiteral("Bairro.....:"), lb_bairro);
    // Of the four address lookups only the street and the district are stored. Both are references
    // to other records, so the editors work with keys rather than with free text.
    Bind<&TParametro::Logradouro>(ed_logradouro);
    Bind<&TParametro::Bairro>(ed_bairro);
    // The binding sizes a key's editor for any number; the address lookups keep their width.
    for (TButtonEdit *busca : {ed_logradouro, ed_bairro})
        busca->setMaximumWidth(busca->minimumWidth());

    auto *grupoReceitas = new QGroupBox(QStringLiteral("Códigos de Lançamento de Receitas"), TabSheet1);
    auto *receitas = new QFormLayout(grupoReceitas);
    receitas->setVerticalSpacing(3);
    direita->addWidget(grupoReceitas);
    direita->addStretch(1);
    // Makes one row of the revenue section and returns its editor, with the description label
    // through ALabel. A further revenue code needs three things: a row here, a binding to its
    // field, and an entry in RegistrarButtonEdits, without which the editor has no lookup.
    const auto receita = [&](const char *AName, const QString &ARotulo, QLabel *&ALabel) {
        return ParametrosCampoBusca(grupoReceitas, receitas, AName, ARotulo, ALabel);
    };
    ed_iss = receita("ed_iss", QStringLiteral("ISSQN.:"), lb_iss);
    Bind<&TParametro::IdReceitaIss>(ed_iss);
    ed_inss = receita("ed_inss", QStringLiteral("INSS..:"), lb_inss);
    Bind<&TParametro::IdReceitaInss>(ed_inss);
    ed_irpf = receita("ed_irpf", QStringLiteral("IRPF..:"), lb_irpf);
    Bind<&TParametro::IdReceitaIrpf>(ed_irpf);
    ed_irpj = receita("ed_irpj", QStringLiteral("IRPJ..:"), lb_irpj);
    Bind<&TParametro::IdReceitaIrpj>(ed_irpj);
    ed_tll = receita("ed_tll", QStringLiteral("TLL...:"), lb_tll);
    Bind<&TParametro::IdReceitaTll>(ed_tll);
    ed_itbi = receita("ed_itbi", QStringLiteral("ITBI..:"), lb_itbi);
    Bind<&TParametro::IdReceitaItbi>(ed_itbi);
    ed_habite = receita("ed_habite", QStringLiteral("Habite:"), lb_habite);
    Bind<&TParametro::IdReceitaHabite>(ed_habite);
    ed_taxa = receita("ed_taxa", QStringLiteral("Tx Exp:"), lb_taxa);
    Bind<&TParametro::IdReceitaTaxa>(ed_taxa);
    ed_iptu = receita("ed_iptu", QStringLiteral("IPTU:"), lb_iptu);
    Bind<&TParametro::IdReceitaIptu>(ed_iptu);
    ed_tcl = receita("ed_tcl", QStringLiteral("TCL.:"), lb_tcl);
    Bind<&TParametro::IdReceitaTcl>(ed_tcl);
    ed_tcc = receita("ed_tcc", QStringLiteral("TCC.:"), lb_tcc);
    Bind<&TParametro::IdReceitaTcc>(ed_tcc);
    ed_tip = receita("ed_tip", QStringLiteral("TIP.:"), lb_tip);
    Bind<&TParametro::IdReceitaTip>(ed_tip);
    ed_tlp = receita("ed_tlp", QStringLiteral("TLP.:"), lb_tlp);
    Bind<&TParametro::IdReceitaTlp>(ed_tlp);

    // Page 2 "Nota Fiscal".
    QVBoxLayout *pagina = nullptr;
    // Each call points the variable pagina at the layout of the page just created. Everything
    // added to it below goes to that page until the next call, so a section moved past such a call
    // lands on another tab.
    QWidget *nota = ParametrosPagina(PageControlCadastro, "TabSheet2", QStringLiteral("Nota Fiscal"), pagina);
    auto *notaGeral = new QFormLayout;
    notaGeral->setVerticalSpacing(4);
    pagina->addLayout(notaGeral);
    auto *linhaNumeracao = new QWidget(nota);
    auto *caixaNumeracao = new QHBoxLayout(linhaNumeracao);
    caixaNumeracao->setContentsMargins(0, 0, 0, 0);
    ed_numeracao_nota = new TButtonEdit(linhaNumeracao);
    ed_numeracao_nota->setObjectName(QStringLiteral("ed_numeracao_nota"));
    ed_numeracao_nota->setMaximumWidth(60);
    ed_numeracao_nota->setMaxLength(1);
    MaiusculasAoDigitar(ed_numeracao_nota);
    SetTag(ed_numeracao_nota, 1);
    lb_numeracao_nota = new QLabel(linhaNumeracao);
    lb_numeracao_nota->setObjectName(QStringLiteral("lb_numeracao_nota"));
    caixaNumeracao->addWidget(ed_numeracao_nota);
    caixaNumeracao->addWidget(lb_numeracao_nota, 1);
    notaGeral->addRow(QStringLiteral("Numeração da Nota...:"), linhaNumeracao);
    edNotaSerie = Campo<&TParametro::NotaSerie>("edNotaSerie", notaGeral, QStringLiteral("Série da Nota.......:"));
    // Lets the user type from zero to three digits; edNotaSerieExit adds the missing zeros. The
    // validator is a child of the editor and is destroyed with it.
    edNotaSerie->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), edNotaSerie));
    edNotaSerie->setMaximumWidth(60);
    // Routes the editor's events through eventFilter, which pads the series as the focus leaves.
    edNotaSerie->installEventFilter(this);
    ed_imprimir_op = Campo<&TParametro::ImprimirOp>("ed_imprimir_op", notaGeral, QStringLiteral("Imprimir OP.........:"),
                                                    ParametrosSimNao);
    SetTag(ed_imprimir_op, 1);
    ed_preencher_data_na_op = Campo<&TParametro::PreencherDataNaOp>(
        "ed_preencher_data_na_op", notaGeral, QStringLiteral("Preencher Data na OP:"), ParametrosSimNao);
    ed_exibir_info_credito_conta_corrente_op = Campo<&TParametro::ExibirInformacaoCreditoContaCorrenteNaOp>(
        "ed_exibir_info_credito_conta_corrente_op", notaGeral,
        QStringLiteral("Exibir Informação de Crédito em Conta Corrente na OP:"), ParametrosSimNao);
    for (QComboBox *c : {ed_imprimir_op, ed_preencher_data_na_op, ed_exibir_info_credito_conta_corrente_op})
        c->setMaximumWidth(110);
    auto *secoesNota = new QHBoxLayout;
    pagina->addLayout(secoesNota);
    auto *colunaBanco = new QVBoxLayout;
    auto *colunaAssinatura = new QVBoxLayout;
    secoesNota->addLayout(colunaBanco, 1);
    secoesNota->addLayout(colunaAssinatura, 1);
    QFormLayout *banco = ParametrosSecao(nota, colunaBanco, QStringLiteral("Dados Bancários do Prestador"));
    // These three lists have no binding. The first two are packed together into one field,
    // ExibirBancoPrestador, and the stamp list must store "N" even when nothing is chosen, so
    // ObjectToForm and FormToObject translate them.
    ed_exibir_na_nf = ParametrosComboSimNao(banco->parentWidget(), banco, "ed_exibir_na_nf",
                                            QStringLiteral("Exibir na Nota Fiscal...............:"));
    ed_exibir_na_op = ParametrosComboSimNao(banco->parentWidget(), banco, "ed_exibir_na_op",
                                            QStringLiteral("Exibir na Ordem de Pagamento........:"));
    ed_exibir_carimbo_na_op = ParametrosComboSimNao(banco->parentWidget(), banco, "ed_exibir_carimbo_na_op",
                                                    QStringLiteral("Exibir Carimbo na Ordem de Pagamento:"));
    QFormLayout *assinaturaOp = ParametrosSecao(nota, colunaBanco, QStringLiteral("Assinatura da Ordem de Pagamento"));
    ed_assinatura_op1 = Campo<&TParametro::AssinaturaOp1>("ed_assinatura_op1", assinaturaOp, QStringLiteral("Linha 1:"));
    ed_assinatura_op2 = Campo<&TParametro::AssinaturaOp2>("ed_assinatura_op2", assinaturaOp, QStringLiteral("Linha 2:"));
    auto *paginasAssinatura = new QTabWidget(nota);
    colunaAssinatura->addWidget(paginasAssinatura);
    auto *assinaturaNota = new QWidget;
    paginasAssinatura->addTab(assinaturaNota, QStringLiteral("Assinatura da Nota Fiscal"));
    auto *formAssinaturaNota = new QFormLayout(assinaturaNota);
    ed_assinatura_nota1 = Campo<&TParametro::AssinaturaNota1>("ed_assinatura_nota1", formAssinaturaNota, QStringLiteral("Linha 1:"));
    ed_assinatura_nota2 = Campo<&TParametro::AssinaturaNota2>("ed_assinatura_nota2", formAssinaturaNota, QStringLiteral("Linha 2:"));
    auto *arquivoAssinatura = new QWidget;
    paginasAssinatura->addTab(arquivoAssinatura, QStringLiteral("Arquivo de assinatura"));
    auto *caixaArquivo = new QHBoxLayout(arquivoAssinatura);
    // The signature and the two logos belong to TParametroLogomarca, not to TParametro. No binding
    // covers them: CarregarImagens fills these widgets and SalvarImagens writes them back.
    edImgArquivoAssinaturaNF = new TImagemParametro(arquivoAssinatura);
    edImgArquivoAssinaturaNF->setObjectName(QStringLiteral("edImgArquivoAssinaturaNF"));
    // Lowers the minimum height of 100 set by the widget itself, because this picture shares its
    // page with several other sections.
    edImgArquivoAssinaturaNF->setMinimumSize(160, 60);
    caixaArquivo->addWidget(edImgArquivoAssinaturaNF, 1);
    auto *botoesAssinatura = new QVBoxLayout;
    btnAlterarAssinaturaNF = ParametrosBotao(QStringLiteral("Alterar Assinatura"), arquivoAssinatura);
    btnLimparAssinaturaNF = ParametrosBotao(QStringLiteral("Limpar Assinatura"), arquivoAssinatura);
    botoesAssinatura->addWidget(btnAlterarAssinaturaNF);
    botoesAssinatura->addWidget(btnLimparAssinaturaNF);
    botoesAssinatura->addStretch(1);
    caixaArquivo->addLayout(botoesAssinatura);
    QFormLayout *liberacaoNota = ParametrosSecao(nota, pagina, QStringLiteral("Liberação de Impressão da Nota Fiscal"));
    ed_imprimir_nota_apos_pagamento = Campo<&TParametro::ImpNotaAposPagamento>(
        "ed_imprimir_nota_apos_pagamento", liberacaoNota,
        QStringLiteral("Imprimir Nota Válida Somente Após Pagamento do DAM:"), ParametrosSimNao);
    ed_imprimir_nota_apos_pagamento->setMaximumWidth(110);
    ed_imprimir_nota_apos_pagamento_texto = Campo<&TParametro::ImpNotaAposPagamentoTe, QPlainTextEdit>(
        "ed_imprimir_nota_apos_pagamento_texto", liberacaoNota, QStringLiteral("Texto da Marca d'água:"));
    ed_imprimir_nota_apos_pagamento_texto->setMaximumHeight(60);
    pagina->addStretch(1);

    // Pages 3 and 4: business permit and ITBI, the same shape.
    QWidget *alvara = ParametrosPagina(PageControlCadastro, "TabSheet4", QStringLiteral("Alvará"), pagina);
    auto *alvaraGeral = new QFormLayout;
    pagina->addLayout(alvaraGeral);
    ed_alvara_cobrar_taxa = Campo<&TParametro::AlvaraCobrarTaxa>("ed_alvara_cobrar_taxa", alvaraGeral,
                                                                QStringLiteral("Cobrar Taxa de Expediente:"), ParametrosSimNao);
    ed_alvara_cobrar_taxa->setMaximumWidth(110);
    QFormLayout *assinaturaAlvara = ParametrosSecao(alvara, pagina, QStringLiteral("Assinatura do Alvará"));
    ed_assinatura_alvara1 = Campo<&TParametro::AssinaturaAlvara1>("ed_assinatura_alvara1", assinaturaAlvara, QStringLiteral("Linha 1:"));
    ed_assinatura_alvara2 = Campo<&TParametro::AssinaturaAlvara2>("ed_assinatura_alvara2", assinaturaAlvara, QStringLiteral("Linha 2:"));
    QFormLayout *liberacaoAlvara = ParametrosSecao(alvara, pagina, QStringLiteral("Liberação de Impressão do Alvará"));
    ed_imprimir_alvara_apos_pagamento = Campo<&TParametro::ImpAlvAposPagamento>(
        "ed_imprimir_alvara_apos_pagamento", liberacaoAlvara,
        QStringLiteral("Imprimir Alvará Válido Somente Após Pagamento do DAM:"), ParametrosSimNao);
    ed_imprimir_alvara_apos_pagamento->setMaximumWidth(110);
    ed_imprimir_alvara_apos_pagamento_texto = Campo<&TParametro::ImpAlvAposPagamentoTe, QPlainTextEdit>(
        "ed_imprimir_alvara_apos_pagamento_texto", liberacaoAlvara, QStringLiteral("Texto da Marca d'água:"));
    ed_imprimir_alvara_apos_pagamento_texto->setMaximumHeight(80);
    pagina->addStretch(1);

    QWidget *itbi = ParametrosPagina(PageControlCadastro, "TabSheet5", QStringLiteral("ITBI"), pagina);
    QFormLayout *assinaturaItbi = ParametrosSecao(itbi, pagina, QStringLiteral("Assinatura do ITBI"));
    ed_assinatura_itbi1 = Campo<&TParametro::AssinaturaItbi1>("ed_assinatura_itbi1", assinaturaItbi, QStringLiteral("Linha 1:"));
    ed_assinatura_itbi2 = Campo<&TParametro::AssinaturaItbi2>("ed_assinatura_itbi2", assinaturaItbi, QStringLiteral("Linha 2:"));
    QFormLayout *liberacaoItbi = ParametrosSecao(itbi, pagina, QStringLiteral("Liberação de Impressão do ITBI"));
    ed_imprimir_itbi_apos_pagamento = Campo<&TParametro::ImpItbiAposPagamento>(
        "ed_imprimir_itbi_apos_pagamento", liberacaoItbi,
        QStringLiteral("Imprimir ITBI Válido Somente Após Pagamento do DAM:"), ParametrosSimNao);
    ed_imprimir_itbi_apos_pagamento->setMaximumWidth(110);
    ed_imprimir_itbi_apos_pagamento_texto = Campo<&TParametro::ImpItbiAposPagamentoTe, QPlainTextEdit>(
        "ed_imprimir_itbi_apos_pagamento_texto", liberacaoItbi, QStringLiteral("Texto da Marca d'água:"));
    ed_imprimir_itbi_apos_pagamento_texto->setMaximumHeight(80);
    pagina->addStretch(1);

    // Page 5 "Habite-se".
    QWidget *habite = ParametrosPagina(PageControlCadastro, "TabSheet6", QStringLiteral("Habite-se"), pagina);
    auto *habiteGeral = new QFormLayout;
    habiteGeral->setVerticalSpacing(4);
    pagina->addLayout(habiteGeral);
    // Not bound, because the number is not a field of the parameters: it comes from the sequence
    // behind IHabiteService. ObjectToForm shows it, and Salvar moves the sequence if the user
    // changed it.
    ed_habite_prox_numero = AddEditor<QLineEdit>("ed_habite_prox_numero", 1, habiteGeral,
                                                 QStringLiteral("Próximo Número do Habite-se:"));
    ed_habite_prox_numero->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]{0,13}")),
                                                                        ed_habite_prox_numero));
    ed_habite_prox_numero->setMaximumWidth(100);
    ed_habite_calculo = Campo<&TParametro::HabiteTipoCalculo>(
        "ed_habite_calculo", habiteGeral, QStringLiteral("Cálculo do Habite-se.......:"),
        {{QStringLiteral("A"), QStringLiteral("A - Automático")}, {QStringLiteral("M"), QStringLiteral("M - Manual")}});
    ed_habite_calculo->setMaximumWidth(140);
    ed_habite_cobrar_taxa = Campo<&TParametro::HabiteCobrarTxExpediente>(
        "ed_habite_cobrar_taxa", habiteGeral, QStringLiteral("Cobrar Taxa de Expediente..:"), ParametrosSimNao);
    ed_habite_cobrar_taxa->setMaximumWidth(110);
    auto *linhaTextos = new QWidget(habite);
    auto *caixaTextos = new QHBoxLayout(linhaTextos);
    caixaTextos->setContentsMargins(0, 0, 0, 0);
    // The opening and the closing text stand side by side on one row, so both are created on a row
    // widget and bound by hand.
    ed_habite_texto1 = new QPlainTextEdit(linhaTextos);
    ed_habite_texto1->setObjectName(QStringLiteral("ed_habite_texto1"));
    Bind<&TParametro::HabiteTexto1>(ed_habite_texto1).TextoVazio();
    ed_habite_texto2 = new QPlainTextEdit(linhaTextos);
    ed_habite_texto2->setObjectName(QStringLiteral("ed_habite_texto2"));
    Bind<&TParametro::HabiteTexto2>(ed_habite_texto2).TextoVazio();
    caixaTextos->addWidget(ed_habite_texto1);
    caixaTextos->addWidget(ed_habite_texto2);
    linhaTextos->setMaximumHeight(110);
    habiteGeral->addRow(QStringLiteral("Texto Inicial/Final do Habite-se.:"), linhaTextos);
    QFormLayout *assinaturaHabite = ParametrosSecao(habite, pagina, QStringLiteral("Assinatura do Habite-se"));
    ed_assinatura_habite1 = Campo<&TParametro::AssinaturaHabite1>("ed_assinatura_habite1", assinaturaHabite, QStringLiteral("Linha 1:"));
    ed_assinatura_habite2 = Campo<&TParametro::AssinaturaHabite2>("ed_assinatura_habite2", assinaturaHabite, QStringLiteral("Linha 2:"));
    QFormLayout *liberacaoHabite = ParametrosSecao(habite, pagina, QStringLiteral("Liberação de Impressão do Habite-se"));
    ed_imprimir_habite_apos_pagamento = Campo<&TParametro::ImpHabAposPagamento>(
        "ed_imprimir_habite_apos_pagamento", liberacaoHabite,
        QStringLiteral("Imprimir Habite-se Válido Somente Após Pagamento do DAM:"), ParametrosSimNao);
    ed_imprimir_habite_apos_pagamento->setMaximumWidth(110);
    ed_imprimir_habite_apos_pagamento_texto = Campo<&TParametro::ImpHabAposPagamentoTe, QPlainTextEdit>(
        "ed_imprimir_habite_apos_pagamento_texto", liberacaoHabite, QStringLiteral("Texto da Marca d'água:"));
    ed_imprimir_habite_apos_pagamento_texto->setMaximumHeight(60);
    pagina->addStretch(1);

    // Page 6 "Certidão Negativa".
    QWidget *certidao = ParametrosPagina(PageControlCadastro, "TabSheet7", QStringLiteral("Certidão Negativa"), pagina);
    auto *certidaoGeral = new QFormLayout;
    certidaoGeral->setVerticalSpacing(4);
    pagina->addLayout(certidaoGeral);
    auto *validade = new TCurrencyEdit(certidao);
    validade->setObjectName(QStringLiteral("ed_certidao_validade_dias"));
    validade->SetDisplayFormat(QStringLiteral(",0 dias"));
    ed_certidao_validade_dias = validade;
    Bind<&TParametro::CertidaoValidade>(ed_certidao_validade_dias);
    ed_certidao_validade_dias->setMaximumWidth(110);
    certidaoGeral->addRow(QStringLiteral("Validade da Certidão:"), ed_certidao_validade_dias);
    ed_certidao_prox_numero = Campo<&TParametro::CertidaoProxNumero>("ed_certidao_prox_numero", certidaoGeral,
                                                                     QStringLiteral("Próximo Número......:"));
    ed_certidao_prox_numero->setMaximumWidth(110);
    auto *linhaModelo = new QWidget(certidao);
    auto *caixaModelo = new QHBoxLayout(linhaModelo);
    caixaModelo->setContentsMargins(0, 0, 0, 0);
    ed_modelo_certidao_negativa = new TButtonEdit(linhaModelo);
    ed_modelo_certidao_negativa->setObjectName(QStringLiteral("ed_modelo_certidao_negativa"));
    Bind<&TParametro::CertidaoModelo>(ed_modelo_certidao_negativa);
    ed_modelo_certidao_negativa->setMaximumWidth(80);
    lb_modelo_certidao_negativa = new QLabel(linhaModelo);
    lb_modelo_certidao_negativa->setObjectName(QStringLiteral("lb_modelo_certidao_negativa"));
    caixaModelo->addWidget(ed_modelo_certidao_negativa);
    caixaModelo->addWidget(lb_modelo_certidao_negativa, 1);
    certidaoGeral->addRow(QStringLiteral("Modelo Legislação...:"), linhaModelo);
    QFormLayout *assinaturaCertidao = ParametrosSecao(certidao, pagina, QStringLiteral("Assinatura da Certidão"));
    ed_assinatura_certidao1 =
        Campo<&TParametro::AssinaturaCertidao1>("ed_assinatura_certidao1", assinaturaCertidao, QStringLiteral("Linha 1:"));
    ed_assinatura_certidao2 =
        Campo<&TParametro::AssinaturaCertidao2>("ed_assinatura_certidao2", assinaturaCertidao, QStringLiteral("Linha 2:"));
    pagina->addStretch(1);

    // Page 7 "Outras Assinaturas".
    QWidget *assinaturas = ParametrosPagina(PageControlCadastro, "TabSheet8", QStringLiteral("Outras Assinaturas"), pagina);
    QFormLayout *prefeito = ParametrosSecao(assinaturas, pagina, QStringLiteral("Prefeito Municipal"));
    ed_prefeito_nome = Campo<&TParametro::GestorNome>("ed_prefeito_nome", prefeito, QStringLiteral("Nome...:"));
    ed_prefeito_cargo = Campo<&TParametro::GestorCargo>("ed_prefeito_cargo", prefeito, QStringLiteral("Cargo..:"));
    SetTag(ed_prefeito_nome, 1);
    SetTag(ed_prefeito_cargo, 1);
    QFormLayout *secretario = ParametrosSecao(assinaturas, pagina, QStringLiteral("Secretário / Tesoureiro"));
    ed_secretario_nome = Campo<&TParametro::SecretarioNome>("ed_secretario_nome", secretario, QStringLiteral("Nome...:"));
    ed_secretario_cargo = Campo<&TParametro::SecretarioCargo>("ed_secretario_cargo", secretario, QStringLiteral("Cargo..:"));
    pagina->addStretch(1);

    // Page 8 "Logomarcas".
    TabSheet3 = ParametrosPagina(PageControlCadastro, "TabSheet3", QStringLiteral("Logomarcas"), pagina);
    auto *logos = new QHBoxLayout;
    pagina->addLayout(logos, 1);
    // Builds one column with caption, picture and buttons. The picture is the return value and the
    // two buttons come back through the reference parameters, so that the signals can be connected
    // further down.
    const auto logo = [&](const QString &ATitulo, const char *AName, const QString &ALimpar, QPushButton *&AAlterar,
                          QPushButton *&ALimparBotao) {
        auto *coluna = new QVBoxLayout;
        logos->addLayout(coluna, 1);
        coluna->addWidget(new QLabel(ATitulo, TabSheet3));
        auto *imagem = new TImagemParametro(TabSheet3);
        imagem->setObjectName(QLatin1String(AName));
        coluna->addWidget(imagem, 1);
        auto *botoes = new QHBoxLayout;
        AAlterar = ParametrosBotao(QStringLiteral("Alterar imagem"), TabSheet3);
        ALimparBotao = ParametrosBotao(ALimpar, TabSheet3);
        botoes->addWidget(AAlterar);
        botoes->addWidget(ALimparBotao);
        botoes->addStretch(1);
        coluna->addLayout(botoes);
        return imagem;
    };
    // Buttons 1 and 3 change and clear the first logo, 2 and 4 the second. The connections below
    // depend on this pairing.
    ed_logomarca1 = logo(QStringLiteral("Logomarca 1:"), "ed_logomarca1", QStringLiteral("Limpar Imagem"), SpeedButton1, SpeedButton3);
    ed_logomarca2 = logo(QStringLiteral("Logomarca 2:"), "ed_logomarca2", QStringLiteral("Limpar imagem"), SpeedButton2, SpeedButton4);

    // Every text editor but the lower-case ones (e-mail, site, telephone) is typed in upper case.
    for (QLineEdit *e : {ed_assinatura_op1, ed_assinatura_op2, ed_assinatura_nota1, ed_assinatura_nota2, ed_assinatura_alvara1,
                         ed_assinatura_alvara2, ed_assinatura_itbi1, ed_assinatura_itbi2, ed_assinatura_habite1,
                         ed_assinatura_habite2, ed_assinatura_certidao1, ed_assinatura_certidao2, ed_prefeito_nome,
                         ed_prefeito_cargo, ed_secretario_nome, ed_secretario_cargo, ed_cep})
        MaiusculasAoDigitar(e);
    // Texts as typed: an empty editor stores an empty text.
    for (QWidget *e : std::initializer_list<QWidget *>{
             ed_assinatura_op1, ed_assinatura_op2, ed_assinatura_nota1, ed_assinatura_nota2, ed_assinatura_alvara1,
             ed_assinatura_alvara2, ed_assinatura_itbi1, ed_assinatura_itbi2, ed_assinatura_habite1, ed_assinatura_habite2,
             ed_assinatura_certidao1, ed_assinatura_certidao2, ed_prefeito_nome, ed_prefeito_cargo, ed_secretario_nome,
             ed_secretario_cargo})
        Vinculos().Of(e)->TextoVazio();

    // Runs after all the pages are built, because it passes the editors and their labels to the
    // lookup manager by pointer.
    RegistrarButtonEdits();

    // Connected only now: filling the state list earlier changed its index, and the handler would
    // have acted on a form still under construction.
    connect(ed_uf, &QComboBox::currentIndexChanged, this, [this] { ed_ufPropertiesChange(); });
    // CarregarImagem throws when the file cannot be opened, and an exception must not leave a Qt
    // slot, so each loading button calls it through RunGuarded.
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { CarregarImagem(ed_logomarca1); }); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { RunGuarded([this] { CarregarImagem(ed_logomarca2); }); });
    connect(btnAlterarAssinaturaNF, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { CarregarImagem(edImgArquivoAssinaturaNF); }); });
    connect(SpeedButton3, &QPushButton::clicked, this, [this] { ed_logomarca1->Limpar(); });
    connect(SpeedButton4, &QPushButton::clicked, this, [this] { ed_logomarca2->Limpar(); });
    connect(btnLimparAssinaturaNF, &QPushButton::clicked, this, [this] { edImgArquivoAssinaturaNF->Limpar(); });
    // Entering "Logomarcas" leaves the editors: the next key saves.
    connect(PageControlCadastro, &QTabWidget::currentChanged, this, [this](int AIndex) {
        // The page is recognised by its widget and not by its index, so adding or moving tabs does
        // not break this. While saving is disabled the focus is left alone.
        if (PageControlCadastro->widget(AIndex) == TabSheet3 && btSalvar->isEnabled())
            btSalvar->setFocus(Qt::OtherFocusReason);
    });
}

// Ties each lookup editor to the entity it searches, the window that lists it and the label that
// shows the description. The address editors go through FBuscaEndereco instead, since each depends
// on the one before; it receives habilitarEndereco as a callback so that the editors open and
// close along with the lookups.
void TFParametrosEmpresa::RegistrarButtonEdits()
{
    // State -> city -> street and district; the street and district windows may add a record.
    FBuscaEndereco.Registrar(ed_uf, ed_cidade, lb_cidade, ed_logradouro, lb_logradouro, ed_bairro, lb_bairro,
                             [this] { habilitarEndereco(); }, ModoPadraoBusca);
    auto *manager = TButtonEditManager::GetInstance().get();
    // The revenue lookups differ only in editor, label and messages. They all search TReceita and
    // show its Descricao, so the shared arguments are kept in one place.
    const auto receita = [manager](TButtonEdit *AEdit, QLabel *ALabel, const QString &ATitulo, const QString &AMensagem) {
        manager->RegistrarButtonEdit<TReceita, TFCadReceitas>(AEdit, ALabel, true, ModoPadraoBusca, ATitulo, AMensagem,
                                                             QString(), QStringLiteral("Descricao"));
    };
    receita(ed_tll, lb_tll, QStringLiteral("Escolha a Receita da TLL"), QStringLiteral("TLL não encontrada!"));
    receita(ed_taxa, lb_taxa, QStringLiteral("Escolha a Receita da Taxa"), QStringLiteral("Taxa não encontrada!"));
    receita(ed_irpj, lb_irpj, QStringLiteral("Escolha a Receita do IRPJ"), QStringLiteral("IRPJ não encontrado!"));
    receita(ed_irpf, lb_irpf, QStringLiteral("Escolha a Receita do IRPF"), QStringLiteral("IRPF não encontrado!"));
    receita(ed_inss, lb_inss, QStringLiteral("Escolha a Receita do INSS"), QStringLiteral("INSS não encontrado!"));
    receita(ed_iss, lb_iss, QStringLiteral("Escolha a Receita do ISS"), QStringLiteral("ISS não encontrado!"));
    receita(ed_itbi, lb_itbi, QStringLiteral("Escolha a Receita do ITBI"), QStringLiteral("ITBI não encontrado!"));
    receita(ed_habite, lb_habite, QStringLiteral("Escolha a Receita do Habite-se"), QStringLiteral("Habite-se não encontrado!"));
    receita(ed_iptu, lb_iptu, QStringLiteral("Escolha a Receita do IPTU"), QStringLiteral("IPTU não encontrado!"));
    receita(ed_tcl, lb_tcl, QStringLiteral("Escolha a Receita da TCL"), QStringLiteral("TCL não encontrado!"));
    receita(ed_tcc, lb_tcc, QStringLiteral("Escolha a Receita da TCC"), QStringLiteral("TCC não encontrado!"));
    receita(ed_tip, lb_tip, QStringLiteral("Escolha a Receita da TIP"), QStringLiteral("TIP não encontrado!"));
    receita(ed_tlp, lb_tlp, QStringLiteral("Escolha a Receita da TLP"), QStringLiteral("TLP não encontrado!"));
    manager->RegistrarButtonEdit<TNotaNumeracao, TFCadTINotaNumeracao>(
        ed_numeracao_nota, lb_numeracao_nota, true, ModoSomenteBuscaLista, QStringLiteral("Escolha o Tipo de Numeração de Nota"),
        QStringLiteral("Tipo de Numeração de Nota não encontrada!"), QString(), QStringLiteral("Descricao"));
    // Unlike the other lookups registered here, this one shows the record's Titulo beside the
    // editor.
    manager->RegistrarButtonEdit<TModeloCertidaoNegativa, TFCadModelosCertidaoNegativa>(
        ed_modelo_certidao_negativa, lb_modelo_certidao_negativa, true, ModoSomenteBuscaLista,
        QStringLiteral("Escolha o Modelo de Certidão Negativa"), QStringLiteral("Modelo de Certidão Negativa não encontrado!"),
        QString(), QStringLiteral("Titulo"));
}

// Requires a current object, since the pointer is dereferenced without a test; ObjectToForm checks
// Objeto() first for that reason. The cast is unchecked and relies on this form editing nothing
// but TParametro.
TParametro &TFParametrosEmpresa::parametro() const { return static_cast<TParametro &>(*Objeto()); }

// Tells a first registration from an edit. AfterSave asks it too, so the form must still be in the
// insert state when that step runs.
bool TFParametrosEmpresa::insercao() { return Logica().State() == insert; }

// Reads a whole number from an editor, dropping any fraction: " 150 " gives 150. Blank text gives
// no value instead of 0, so that callers can tell an emptied editor from a typed zero.
std::optional<int32_t> TFParametrosEmpresa::inteiro(const QLineEdit *AEditor)
{
    const QString texto = AEditor->text().trimmed();
    if (texto.isEmpty())
        return std::nullopt;
    const QVariant valor = ParseFilterValue(TFieldKind::fkNumeric, texto);
    return int32_t(std::trunc(valor.toDouble()));
}

// A window can receive several show events, for instance after being hidden. The flag lets
// FormShow run for the first one only; otherwise the defaults would replace what the user had
// typed. It is set before the call, so a FormShow that fails is not repeated either.
void TFParametrosEmpresa::showEvent(QShowEvent *AEvent)
{
    TFTarvikUIBaseCadastro::showEvent(AEvent);
    if (!FFormShowFeito) {
        FFormShowFeito = true;
        RunGuarded([this] { FormShow(); });
    }
}

void TFParametrosEmpresa::FormShow()
{
    habilitarEndereco();
    // An existing record keeps its stored values; the defaults below are for a new one only.
    if (!insercao())
        return;
    // The default ceiling lies above the default daily fine, so an untouched pair passes the
    // comparison in ValidarParametros. The 90 days of validity below satisfy their check in the
    // same way.
    ed_multa_diaria->SetValue(0.33);
    ed_multa_teto->SetValue(20);
    ed_numeracao_nota->setText(QStringLiteral("A"));
    ParametrosMostrarLetra(ed_imprimir_op, QStringLiteral("S"));
    ParametrosMostrarLetra(ed_exibir_na_nf, QStringLiteral("S"));
    ParametrosMostrarLetra(ed_exibir_na_op, QStringLiteral("S"));
    ed_certidao_validade_dias->setText(QStringLiteral("90"));
    ed_certidao_prox_numero->setText(QStringLiteral("1"));
}

// The base class switches the editors by the form's state alone and knows nothing of the state,
// city and street chain. The address rule must come after it, or the base call would undo the
// result. The test skips the rule while the address editors do not exist yet.
void TFParametrosEmpresa::HabilitarCampos(bool AHabilitar)
{
    TFTarvikUIBaseCadastro::HabilitarCampos(AHabilitar);
    if (ed_cidade)
        habilitarEndereco();
}

// A city belongs to its state, so choosing another state drops it. This runs for changes made by
// code as well, which is why ObjectToForm sets the state before the city.
void TFParametrosEmpresa::ed_ufPropertiesChange()
{
    ed_cidade->clear();
    habilitarEndereco();
}

// Opens the address step by step: a state chosen while editing opens the city, and a city actually
// found opens the street and the district. With a state but no city, only the city editor is
// enabled. In browse state all three are closed.
void TFParametrosEmpresa::habilitarEndereco()
{
    const bool editando = Logica().State() != browse;
    const bool comUf = editando && ed_uf->currentIndex() >= 0;
    ed_cidade->setEnabled(comUf);
    // Street and district belong to a city found.
    const bool comCidade = comUf && FBuscaEndereco.IdCidade() > 0;
    ed_logradouro->setEnabled(comCidade);
    ed_bairro->setEnabled(comCidade);
}

// Pads the series with zeros on the left to three digits: "7" becomes "007" and "12" becomes
// "012". A blank editor becomes "000", which ValidarParametros refuses.
void TFParametrosEmpresa::edNotaSerieExit()
{
    const QString serie = edNotaSerie->text().trimmed();
    edNotaSerie->setText(serie.rightJustified(3, QLatin1Char('0')));
}

bool TFParametrosEmpresa::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Only reacts to the event and never consumes it. The call below still passes it on, so the
    // editor finishes its own focus handling.
    if (AWatched == edNotaSerie && AEvent->type() == QEvent::FocusOut)
        edNotaSerieExit();
    return TFTarvikUIBaseCadastro::eventFilter(AWatched, AEvent);
}

// Checks the settings one after another and stops at the first refusal, showing its message and
// moving the focus to the editor concerned. It returns true only when every check passed, and
// btSalvarClick starts no save otherwise.
bool TFParametrosEmpresa::ValidarParametros()
{
    // Always returns false, so each check can report and leave in one statement. A null AFoco
    // shows the message without moving the focus.
    const auto recusar = [this](const QString &AMensagem, TMsgDlgType ATipo, QWidget *AFoco) {
        Tarvik::UserInteraction().ShowMessage(ATipo, AMensagem);
        if (AFoco)
            setarFoco(AFoco);
        return false;
    };
    if (!TValidacao::ValidaCNPJ(TFuncoes::getSomenteNumeros(ed_cnpj->text())))
        return recusar(MsgCnpjInvalido, mtError, ed_cnpj);
    // Without a city found the street is disabled and cannot take the focus, so the message is
    // then shown alone. The same holds for the district below.
    if (ed_logradouro->text().trimmed().isEmpty())
        return recusar(MsgLogradouroObrigatorio, mtWarning, ed_logradouro->isEnabled() ? ed_logradouro : nullptr);
    if (ed_bairro->text().trimmed().isEmpty())
        return recusar(MsgBairroObrigatorio, mtWarning, ed_bairro->isEnabled() ? ed_bairro : nullptr);
    if (ed_multa_teto->Value() < ed_multa_diaria->Value())
        return recusar(MsgTetoMulta, mtInformation, ed_multa_diaria);
    // The save can start while the series still has the focus, before it was padded. Padding first
    // also turns a blank, "0" and "00" into "000", so one comparison catches them all.
    edNotaSerieExit();
    if (edNotaSerie->text() == QLatin1String("000"))
        return recusar(MsgSerieNota, mtInformation, edNotaSerie);
    // A missing value converts to 0 and is refused together with zero and negative ones.
    if (Vinculos().Of(ed_certidao_validade_dias)->Valor().toInt() <= 0)
        return recusar(MsgValidadeCertidao, mtWarning, ed_certidao_validade_dias);
    // A number left as shown is not checked: the stored one stays (BeforeSave), and a certificate
    // or permit issued meanwhile elsewhere must not block the save of the other settings.
    const int32_t certidao = Vinculos().Of(ed_certidao_prox_numero)->Valor().toInt();
    // If 120 was shown and 120 is still there, the service is not asked; 100 typed over it is
    // checked. With no number remembered the check always runs. It is an early answer for the
    // user: BeforeSave repeats it for a changed number.
    if ((!FCertidaoExibida || certidao != *FCertidaoExibida) && !TFuncoesCertidaoNegativa::ProxNumeroValido(certidao))
        return recusar(MsgProxNumeroCertidao, mtWarning, ed_certidao_prox_numero);
    const std::optional<int32_t> habite = inteiro(ed_habite_prox_numero);
    // Both sides may be empty. An editor the user blanked differs from the number shown, so it is
    // checked as 0 rather than skipped.
    if ((!FHabiteExibido || habite != FHabiteExibido) &&
        !GlobalContainer().Resolve<IHabiteService>()->ProxNumeroValido(habite.value_or(0)))
        return recusar(MsgProxNumeroHabite, mtWarning, ed_habite_prox_numero);
    return true;
}

// Nothing reaches the base class until the settings are valid. A habite-se number left waiting by
// an earlier attempt that failed is dropped first, and FormToObject decides again whether the
// sequence has to move.
void TFParametrosEmpresa::btSalvarClick()
{
    if (!ValidarParametros())
        return;
    FHabiteAMover.reset();
    TFTarvikUIBaseCadastro::btSalvarClick();
}

// The base class copies the bound editors into the object; the rest of the method adds the values
// that have no binding or need translating.
void TFParametrosEmpresa::FormToObject()
{
    TFTarvikUIBaseCadastro::FormToObject();
    TParametro &p = parametro();
    // No editor of this form shows this field; each save leaves it without a value.
    p.UsaCalendario.reset();
    // Collects the places that show the provider's bank data as marks ending in a bar. Both
    // answers "S" give "NF|OP|", stored as "NF|OP" without the last bar; only the second gives
    // "OP". With neither, the field is left without a value instead of holding an empty text.
    QString banco;
    if (ParametrosLetra(ed_exibir_na_nf) == QLatin1String("S"))
        banco += QStringLiteral("NF|");
    if (ParametrosLetra(ed_exibir_na_op) == QLatin1String("S"))
        banco += QStringLiteral("OP|");
    if (banco.isEmpty())
        p.ExibirBancoPrestador.reset();
    else
        p.ExibirBancoPrestador = banco.chopped(1);
    p.ExibirCarimboOpNota = ParametrosLetra(ed_exibir_carimbo_na_op) == QLatin1String("S") ? QStringLiteral("S") : QStringLiteral("N");
    // The sequence moves only once the row is committed, and only for a number the user changed.
    const std::optional<int32_t> habite = inteiro(ed_habite_prox_numero);
    FHabiteAMover.reset();
    // With 51 shown, typing 60 leaves 60 waiting for Salvar, while 51 or a blank editor leaves
    // nothing and the sequence stays where it is.
    if (habite && habite != FHabiteExibido)
        FHabiteAMover = habite;
}

void TFParametrosEmpresa::ObjectToForm()
{
    if (Objeto()) {
        // The street's state and city first: the street and district are looked up in the city
        // shown, and showing the city does not clear them.
        const TLogradouro *logradouro = parametro().Logradouro.Get();
        // Without a street there is no way to know the city, so state and city are then shown
        // empty.
        const TCidade *cidade = logradouro ? logradouro->Cidade.Get() : nullptr;
        FBuscaEndereco.SemLimpar([&] {
            // The state goes first: changing it runs ed_ufPropertiesChange, which clears the city
            // editor. In the opposite order the city just written would be lost. SemLimpar holds
            // back the clearing done by the address lookup itself.
            ed_uf->setCurrentIndex(cidade ? Ufs.indexOf(cidade->Uf) : -1);
            ed_cidade->setText(cidade ? cidade->Codigo : QString());
        });
    }
    // Fills the bound editors, the street and the district among them, so it has to follow the
    // state and city above.
    TFTarvikUIBaseCadastro::ObjectToForm();
    if (!Objeto())
        return;
    TParametro &p = parametro();
    // The numbering's key is a letter, which no binding of a lookup takes.
    const TNotaNumeracao *numeracao = p.NotaNumeracao.Get();
    ed_numeracao_nota->setText(numeracao ? numeracao->CodNumeracao : QString());
    // Remembered as shown. ValidarParametros and BeforeSave compare with it to know whether the
    // user changed the number.
    FCertidaoExibida = p.CertidaoProxNumero;
    // The service keeps the last number used and the form shows the next one: 50 there appears as
    // 51 here. Salvar subtracts the same 1 on the way back.
    FHabiteExibido = GlobalContainer().Resolve<IHabiteService>()->getIdAtual() + 1;
    ed_habite_prox_numero->setText(QString::number(*FHabiteExibido));
    // Reverses the packing done in FormToObject: "NF|OP" shows "S" in both lists, "OP" only in the
    // second. A field without a value shows "N" in both.
    const QString banco = p.ExibirBancoPrestador.value_or(QString());
    ParametrosMostrarLetra(ed_exibir_na_nf, banco.contains(QLatin1String("NF")) ? QStringLiteral("S") : QStringLiteral("N"));
    ParametrosMostrarLetra(ed_exibir_na_op, banco.contains(QLatin1String("OP")) ? QStringLiteral("S") : QStringLiteral("N"));
    ParametrosMostrarLetra(ed_exibir_carimbo_na_op,
                           p.ExibirCarimboOpNota == QLatin1String("S") ? QStringLiteral("S") : QStringLiteral("N"));
    CarregarImagens();
}

void TFParametrosEmpresa::BeforeSave()
{
    TParametro &p = parametro();
    // By now the object holds the number from the form, so this tells whether the user changed it.
    // With no number remembered it counts as changed.
    const bool alterado = !FCertidaoExibida || p.CertidaoProxNumero != *FCertidaoExibida;
    if (!insercao()) {
        // The row locked until the save ends: no certificate takes a number in between.
        IQueryPtr query = TFireDacQuery::New(DAO()->Connection());
        // Goes through the DAO's own connection so that the lock belongs to the save under way.
        // Firebird holds a lock taken this way until the transaction ends.
        query->SQL() << QStringLiteral("select certidao_prox_numero from tb_parametros where id = :id with lock");
        query->setParamValue(QStringLiteral("id"), p.Id);
        query->Open();
        const int32_t gravado = query->Fields()[0].AsInteger();
        query->Close();
        // Say the form opened showing 120 and certificates issued since then moved the stored
        // number to 125. A user who only changed the e-mail must save 125; writing 120 back would
        // hand out used numbers again.
        if (!alterado) {
            // Certificates may have advanced it since the form opened: what is stored stays.
            p.CertidaoProxNumero = gravado;
            return;
        }
    }
    // ValidarParametros checked before the row was locked, and certificates may have been issued
    // in between. For an existing record this second check runs under the lock, so its answer
    // still holds when the number is written.
    if (alterado && !TFuncoesCertidaoNegativa::ProxNumeroValido(p.CertidaoProxNumero))
        ERecusa::Aviso(MsgProxNumeroCertidao);
}

// Stores what depends on the saved parameters: the pictures and, for a first registration only,
// the municipality as a service taker. A failure in either rolls back this transaction and is
// thrown again, so the caller learns of it.
void TFParametrosEmpresa::AfterSave()
{
    auto dao = DAO();
    dao->StartTransaction();
    try {
        SalvarImagens();
        if (insercao()) {
            // The municipality itself takes services from the providers it registers.
            const TParametro &p = parametro();
            auto tomador = std::make_shared<TTomador>();
            tomador->CpfCnpj = p.Cnpj;
            tomador->Nome = ed_empresa->text();
            tomador->Tipo = QStringLiteral("J");
            // The taker points to the same street and district records as the parameters. The
            // reference hands out the general entity type, hence the casts.
            tomador->Logradouro = std::static_pointer_cast<TLogradouro>(p.Logradouro.TargetEntity());
            tomador->EnderecoNumero = ed_numero->text();
            // The taker's column is narrower than the parameters' one.
            tomador->EnderecoComplemento = ed_complemento->text().left(50);
            tomador->Bairro = std::static_pointer_cast<TBairro>(p.Bairro.TargetEntity());
            tomador->OrgaoPublico = QStringLiteral("S");
            tomador->GestorNome = ed_prefeito_nome->text();
            tomador->GestorCargo = ed_prefeito_cargo->text();
            dao->Save(tomador);
        }
        dao->Commit();
    } catch (...) {
        dao->Rollback();
        throw;
    }
}

// Moves the habite-se sequence after the parameters are saved. If the save throws, this part is
// not reached and the sequence keeps its number.
void TFParametrosEmpresa::Salvar()
{
    ICadastroHost::Salvar();
    if (!FHabiteAMover)
        return;
    const int32_t numero = *FHabiteAMover;
    // Taken out before the check, so that a refusal or an error below does not leave the number
    // waiting for a later save.
    FHabiteAMover.reset();
    // Checked again now: another workstation may have saved permits since the form's check.
    const auto servico = GlobalContainer().Resolve<IHabiteService>();
    // A refusal here concerns the sequence alone. The other settings are already saved and stay
    // so, which is why the user gets a warning instead of an exception.
    if (!servico->ProxNumeroValido(numero)) {
        Tarvik::UserInteraction().ShowMessage(mtWarning, MsgProxNumeroHabite);
        return;
    }
    // The service expects the last number used, so for 60 to be the next permit it is set to 59.
    servico->setIdAtual(numero - 1);
}

// The pictures are a separate entity found under the same id as the parameters. If it is not
// found, the widgets are left as they are.
void TFParametrosEmpresa::CarregarImagens()
{
    const auto dao = GlobalConfig().GenericDAO<TParametroLogomarca>();
    const auto imagens = dao->Find(QVariant(parametro().Id));
    if (!imagens)
        return;
    const std::pair<const TBlob *, TImagemParametro *> pares[] = {{&imagens->Logomarca1, ed_logomarca1},
                                                                 {&imagens->Logomarca2, ed_logomarca2},
                                                                 {&imagens->AssinaturaNotaImg, edImgArquivoAssinaturaNF}};
    for (const auto &[blob, imagem] : pares)
        if (!blob->IsEmpty())
            imagem->Carregar(blob->Data());
}

// Copies the three pictures into the entity read from the DAO and writes them out with Flush, in a
// transaction of their own that is rolled back on error.
void TFParametrosEmpresa::SalvarImagens()
{
    const auto dao = GlobalConfig().GenericDAO<TParametroLogomarca>();
    const auto imagens = dao->Find(QVariant(parametro().Id));
    if (!imagens)
        return;
    // Keeps each picture and its hash in step. With a picture, the blob gets the original bytes
    // and the hash is taken over those same bytes; without one, both are emptied, so no hash
    // remains for an image that is gone.
    const auto gravar = [](const TImagemParametro *AImagem, TBlob &ABlob, std::optional<QString> &AHash) {
        if (AImagem->TemImagem()) {
            ABlob.SetData(AImagem->Bytes());
            // The hash function reads from a device, so the bytes are wrapped in a buffer opened
            // for reading.
            QBuffer buffer;
            buffer.setData(AImagem->Bytes());
            buffer.open(QIODevice::ReadOnly);
            AHash = TEncryptionUtils::Md5(buffer);
        } else {
            ABlob.SetData(QByteArray());
            AHash.reset();
        }
    };
    gravar(ed_logomarca1, imagens->Logomarca1, imagens->Logomarca1Hash);
    gravar(ed_logomarca2, imagens->Logomarca2, imagens->Logomarca2Hash);
    gravar(edImgArquivoAssinaturaNF, imagens->AssinaturaNotaImg, imagens->AssinaturaNotaImgHash);
    dao->StartTransaction();
    try {
        dao->Flush();
        dao->Commit();
    } catch (...) {
        dao->Rollback();
        throw;
    }
}

// Lets the user pick a file and loads it into the given widget. Nothing is stored yet: the picture
// reaches the database with the next save, through SalvarImagens.
void TFParametrosEmpresa::CarregarImagem(TImagemParametro *AImagem)
{
    TFileDialogRequest pedido;
    pedido.Caption = QStringLiteral("Abrir");
    // A folder instead of a file name, so the dialog starts in the application's directory.
    pedido.FileName = QCoreApplication::applicationDirPath();
    pedido.Filter = FiltroImagem;
    const QString arquivo = UserInteraction().OpenFileName(pedido);
    // An empty name means the dialog was cancelled; the current picture stays.
    if (arquivo.isEmpty())
        return;
    QFile file(arquivo);
    // A file that cannot be opened is raised as an exception for RunGuarded to handle, whereas one
    // that opens but cannot be decoded is reported right here with the decoder's reason. In both
    // cases the widget keeps its previous picture.
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(arquivo, file.errorString()));
    QString erro;
    if (!AImagem->Carregar(file.readAll(), &erro))
        Tarvik::UserInteraction().ShowMessage(
            mtError, MsgImagemInvalida + QStringLiteral("\nDescrição do Erro: ") + erro);
}
