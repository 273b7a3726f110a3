#include "UFCadEnderecoMunicipio.h"

#include "DataService.Interfaces.Cadastros.h"
#include "Entidades.Klv.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.UI.ButtonEdit.Manager.h"
#include "UFCadTICidade.h"
#include "uCxGridManager.h"

using namespace Tarvik;

std::optional<TCidadeMunicipio> CidadeDoMunicipio()
{
    // The service stays alive while the street and its city load.
    const auto servico = GlobalContainer().Resolve<IParametroService>();
    const std::shared_ptr<TParametro> parametro = servico->getParametroFromDB();
    if (!parametro)
        return std::nullopt;
    const TLogradouro *logradouro = parametro->Logradouro.Get();
    const TCidade *cidade = logradouro ? logradouro->Cidade.Get() : nullptr;
    if (!cidade)
        return std::nullopt;
    return TCidadeMunicipio{cidade->IdCidade, cidade->Codigo, cidade->Descricao, cidade->Uf};
}

void TFCadEnderecoMunicipio::CriarCampoCidade(QFormLayout *ALayout, const QString &ARotulo)
{
    const TCampoBusca campo = CampoBusca(ALayout, "ed_cidade", ARotulo, "lb_cidade", 7);
    ed_cidade = campo.Edit;
    lb_cidade = campo.Descricao;
    SetTag(ed_cidade, 1);
    TButtonEditManager::GetInstance()->RegistrarButtonEdit<TCidade, TFCadTICidade>(
        ed_cidade, lb_cidade, true, ModoSomenteBuscaLista, QStringLiteral("Escolha a Cidade"),
        QStringLiteral("Cidade não encontrado!"), QStringLiteral("Codigo"), QStringLiteral("Descricao"));
}

void TFCadEnderecoMunicipio::btNovoClick()
{
    TFTarvikUIBaseCadastro::btNovoClick();
    QString codigo = ibge_cidade;
    if (codigo.isEmpty())
        if (const auto municipio = CidadeDoMunicipio())
            codigo = municipio->Codigo;
    // The lookup runs on the change and shows the city's name.
    ed_cidade->setText(codigo);
}

void TFCadEnderecoMunicipio::showEvent(QShowEvent *AEvent)
{
    if (!FFiltroAplicado && iniciar_com_filtro && Modo()) {
        FFiltroAplicado = true;
        RunGuarded([this] { filtrarPeloMunicipio(); });
    }
    TFTarvikUIBaseCadastro::showEvent(AEvent);
}

// Before the first listing is read: the view is registered with the grid view manager here, so
// the filters are in force when the base show reads it.
void TFCadEnderecoMunicipio::filtrarPeloMunicipio()
{
    const auto municipio = CidadeDoMunicipio();
    if (!municipio)
        return;
    Logica().SetFormClassName(QString::fromLatin1(metaObject()->className()));
    Logica().SqlDaView();
    TcxGridManager::GetInstance().AddFilter(view, {RFiltroInfo(QStringLiteral("CIDADE"), municipio->Descricao, toIgual),
                                                   RFiltroInfo(QStringLiteral("UF"), municipio->Uf, toIgual)});
}
