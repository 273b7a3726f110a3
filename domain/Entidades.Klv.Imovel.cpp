/*
 * Maps the property register with its history and factor tables, and keeps each property as a
 * series of versions. A version is a full row of TB_IMOVEL: Id identifies the row, Codigo the
 * property and Sequencial the version's place in the series. TImovelVersoes::Incluir writes
 * version 1, NovaVersao adds a further row with the edited values instead of overwriting the old
 * one, and Atual reads the row with the highest number. Factor values sit in dated tables of their
 * own, apart from the rows that name the factors.
 */
#include "Entidades.Klv.h"

#include "Tarvik.Persistence.ObjectManager.h"
#include "Tarvik.Persistence.Utils.h"

using namespace Tarvik;

void TImovel::Map(TEntityMap<TImovel> &m)
{
    m.Table("TB_IMOVEL").Model("Klv");
    m.Key<&TImovel::Id>("ID").Sequence("TB_IMOVEL_PK");
    // The code repeats on each version of a property, as the inscription numbers below may, so
    // none of them can be declared unique; Id alone names one row.
    m.Column<&TImovel::Codigo>("CODIGO").Required();
    m.Column<&TImovel::Sequencial>("SEQUENCIAL").Required();
    m.Column<&TImovel::Comando>("COMANDO").Length(1).Required();
    m.Column<&TImovel::InscricaoDistrito>("INSCRICAO_DISTRITO").Required();
    m.Column<&TImovel::InscricaoSetor>("INSCRICAO_SETOR").Required();
    m.Column<&TImovel::InscricaoQuadra>("INSCRICAO_QUADRA").Required();
    m.Column<&TImovel::InscricaoLote>("INSCRICAO_LOTE").Required();
    m.Column<&TImovel::InscricaoUnidade>("INSCRICAO_UNIDADE").Required();
    m.Column<&TImovel::ProprietarioTipo>("PROPRIETARIO_TIPO").Length(1).Required();
    m.Column<&TImovel::ProprietarioCpfCnpj>("PROPRIETARIO_CPF_CNPJ").Length(14);
    // The owner's type and name are stored in the row and required, while ID_PROPRIETARIO may be
    // null, so a property can be saved without a linked owner record.
    m.Column<&TImovel::ProprietarioNome>("PROPRIETARIO_NOME").Length(100).Required();
    m.Column<&TImovel::LogradouroNumero>("LOGRADOURO_NUMERO").Length(20);
    m.Column<&TImovel::LogradouroComplemento>("LOGRADOURO_COMPLEMENTO").Length(50);
    m.Column<&TImovel::LogradouroCep>("LOGRADOURO_CEP").Length(8);
    m.Column<&TImovel::CorrespondenciaNumero>("CORRESPONDENCIA_NUMERO").Length(20);
    m.Column<&TImovel::CorrespondenciaComplemento>("CORRESPONDENCIA_COMPLEMENTO").Length(50);
    m.Column<&TImovel::CorrespondenciaCep>("CORRESPONDENCIA_CEP").Length(8);
    m.Column<&TImovel::AreaTerreno>("AREA_TERRENO").Precision(15, 2);
    m.Column<&TImovel::AreaUnidade>("AREA_UNIDADE").Precision(15, 2);
    m.Column<&TImovel::AreaTotalEdificacao>("AREA_TOTAL_EDIFICACAO").Precision(15, 2);
    m.Column<&TImovel::QtdPavimentosEdificacao>("QTD_PAVIMENTOS_EDIFICACAO");
    m.Column<&TImovel::TestadaImovel>("TESTADA_IMOVEL").Precision(15, 2);
    m.Column<&TImovel::SuCalcamento>("SU_CALCAMENTO").Length(1).Required();
    m.Column<&TImovel::SuCalcamentoTipo>("SU_CALCAMENTO_TIPO").Length(30);
    m.Column<&TImovel::SuCalcamentoTestada>("SU_CALCAMENTO_TESTADA").Precision(15, 2);
    m.Column<&TImovel::SuIluminacao>("SU_ILUMINACAO").Length(1).Required();
    m.Column<&TImovel::SuIluminacaoTestada>("SU_ILUMINACAO_TESTADA").Precision(15, 2);
    m.Column<&TImovel::SuLimpeza>("SU_LIMPEZA").Length(1).Required();
    m.Column<&TImovel::SuLimpezaTestada>("SU_LIMPEZA_TESTADA").Precision(15, 2);
    m.Column<&TImovel::SuAgua>("SU_AGUA").Length(1).Required();
    m.Column<&TImovel::SuColetaLixo>("SU_COLETA_LIXO").Length(1).Required();
    m.Column<&TImovel::SuEsgoto>("SU_ESGOTO").Length(1).Required();
    m.Column<&TImovel::SuSarjeta>("SU_SARJETA").Length(1).Required();
    m.Column<&TImovel::SuGaleriaPluvial>("SU_GALERIA_PLUVIAL").Length(1).Required();
    m.Column<&TImovel::SuTelefone>("SU_TELEFONE").Length(1).Required();
    m.Column<&TImovel::SuFossa>("SU_FOSSA").Length(1).Required();
    m.Column<&TImovel::SuPoco>("SU_POCO").Length(1).Required();
    m.Column<&TImovel::Data>("DATA").Required();
    m.Column<&TImovel::Usuario>("USUARIO").Length(20).Required();
    m.Column<&TImovel::SenhaWeb>("SENHA_WEB").Length(10);
    m.Column<&TImovel::ForoDataExpedicao>("FORO_DATA_EXPEDICAO");
    m.Column<&TImovel::ForoLivroRegistroNumero>("FORO_LIVRO_REGISTRO_NUMERO").Length(20);
    m.Column<&TImovel::ForoLivroRegistroFolha>("FORO_LIVRO_REGISTRO_FOLHA").Length(20);
    m.Column<&TImovel::ForoProprietarioTipo>("FORO_PROPRIETARIO_TIPO");
    m.Column<&TImovel::IdProprietario>("ID_PROPRIETARIO");
    m.Column<&TImovel::IdFatorLocalizacao>("ID_FATOR_LOCALIZACAO").Required();
    m.Column<&TImovel::LogradouroId>("LOGRADOURO_ID").Required();
    m.Column<&TImovel::LogradouroIdBairro>("LOGRADOURO_ID_BAIRRO").Required();
    m.Column<&TImovel::CorrespondenciaId>("CORRESPONDENCIA_ID").Required();
    m.Column<&TImovel::CorrespondenciaIdBairro>("CORRESPONDENCIA_ID_BAIRRO").Required();
    m.Column<&TImovel::FatorOcupacao>("FATOR_OCUPACAO");
    m.Column<&TImovel::FatorTopografia>("FATOR_TOPOGRAFIA");
    m.Column<&TImovel::FatorSituacaoTerreno>("FATOR_SITUACAO_TERRENO");
    m.Column<&TImovel::FatorPedologia>("FATOR_PEDOLOGIA");
    m.Column<&TImovel::FatorUtilizacao>("FATOR_UTILIZACAO");
    m.Column<&TImovel::FatorPatrimonio>("FATOR_PATRIMONIO");
    m.Column<&TImovel::FatorIsentoIptu>("FATOR_ISENTO_IPTU");
    m.Column<&TImovel::FatorIsentoTsu>("FATOR_ISENTO_TSU");
    m.Column<&TImovel::FatorUsoImovel>("FATOR_USO_IMOVEL");
    m.Column<&TImovel::FatorLimitacao>("FATOR_LIMITACAO");
    m.Column<&TImovel::Gleba>("GLEBA").Length(1).Required();
    m.Column<&TImovel::FatorCaracterizacao>("FATOR_CARACTERIZACAO");
    m.Column<&TImovel::FatorRevestimentoExterno>("FATOR_REVESTIMENTO_EXTERNO");
    m.Column<&TImovel::FatorPiso>("FATOR_PISO");
    m.Column<&TImovel::FatorForro>("FATOR_FORRO");
    m.Column<&TImovel::FatorCobertura>("FATOR_COBERTURA");
    m.Column<&TImovel::FatorInstalacaoSanitaria>("FATOR_INSTALACAO_SANITARIA");
    m.Column<&TImovel::FatorPosicao>("FATOR_POSICAO");
    m.Column<&TImovel::FatorTipoConstrucao>("FATOR_TIPO_CONSTRUCAO");
    m.Column<&TImovel::FatorEstrutura>("FATOR_ESTRUTURA");
    m.Column<&TImovel::FatorEstadoConservacao>("FATOR_ESTADO_CONSERVACAO");
    m.Column<&TImovel::FatorInstalacaoEletrica>("FATOR_INSTALACAO_ELETRICA");
    m.Column<&TImovel::FatorFachada>("FATOR_FACHADA");
    m.Column<&TImovel::IdIsencao>("ID_ISENCAO");
    // This is the one association of TImovel. Other links, such as ID_FATOR_LOCALIZACAO and
    // LOGRADOURO_ID, are plain columns, so their rows cannot be reached through the object and
    // must be queried by key.
    m.Association<&TImovel::MotivoCancelamento>("ID_MOTIVO_CANCELAMENTO");
}

void TImovelHistorico::Map(TEntityMap<TImovelHistorico> &m)
{
    m.Table("TB_IMOVEL_HISTORICO").Model("Klv");
    m.Key<&TImovelHistorico::IdHistorico>("ID_HISTORICO").Sequence("TB_IMOVEL_HISTORICO_PK");
    // An entry carries the property's code and not the key of a TB_IMOVEL row, so it belongs to
    // the property across its versions.
    m.Column<&TImovelHistorico::CodigoImovel>("CODIGO_IMOVEL").Required();
    m.Column<&TImovelHistorico::TipoHistorico>("TIPO_HISTORICO").Length(20).Required();
    m.Column<&TImovelHistorico::IdDocumento>("ID_DOCUMENTO");
    m.Column<&TImovelHistorico::Historico>("HISTORICO").Required();
    m.Column<&TImovelHistorico::Usuario>("USUARIO").Length(20).Required();
    m.Column<&TImovelHistorico::DataHora>("DATA_HORA").Required();
}

void TMotivoCancelamento::Map(TEntityMap<TMotivoCancelamento> &m)
{
    m.Table("TB_MOTIVO_CANCELAMENTO").Model("Klv");
    m.Key<&TMotivoCancelamento::IdMotivoCancelamento>("ID_MOTIVO_CANCELAMENTO").Sequence("TB_MOTIVO_CANCELAMENTO_PK");
    m.Column<&TMotivoCancelamento::Descricao>("DESCRICAO").Length(100).Required();
}

void TIsencao::Map(TEntityMap<TIsencao> &m)
{
    m.Table("TB_ISENCAO").Model("Klv");
    m.Key<&TIsencao::IdIsencao>("ID_ISENCAO").Sequence("TB_ISENCAO_PK");
    m.Column<&TIsencao::Descricao>("DESCRICAO").Length(100).Required();
}

void TFatorLocalizacao::Map(TEntityMap<TFatorLocalizacao> &m)
{
    m.Table("TB_FATOR_LOCALIZACAO").Model("Klv");
    m.Key<&TFatorLocalizacao::IdFatorLocalizacao>("ID_FATOR_LOCALIZACAO").Sequence("TB_FATOR_LOCALIZACAO_PK");
    m.Column<&TFatorLocalizacao::Descricao>("DESCRICAO").Length(100).Required();
}

void TFatorLocalizacaoValor::Map(TEntityMap<TFatorLocalizacaoValor> &m)
{
    m.Table("TB_FATOR_LOCALIZACAO_VALORES").Model("Klv");
    m.Key<&TFatorLocalizacaoValor::Id>("ID").Sequence("TB_FATOR_LOCALIZACAO_VALORES_PK");
    m.Column<&TFatorLocalizacaoValor::ValorFator>("VALOR_FATOR").Precision(15, 4);
    m.Column<&TFatorLocalizacaoValor::IdFatorLocalizacao>("ID_FATOR_LOCALIZACAO").Required();
    // The date sits on the value row, so one location factor can have several values, a new one
    // being added beside the older ones.
    m.Column<&TFatorLocalizacaoValor::Data>("DATA").Required();
}

void TFator::Map(TEntityMap<TFator> &m)
{
    m.Table("TI_FATOR").Model("Klv");
    // The factor's text is its own key and has no sequence, so it must be filled in before saving.
    // TI_FATOR_ITENS, TB_SUBTIPOS and TB_SUBTIPOS_VALORES hold it in FATOR columns of the same
    // length; resize all four together.
    m.Key<&TFator::Fator>("FATOR").Length(20).Natural();
    m.Column<&TFator::Descricao>("DESCRICAO").Length(200).Required();
    m.Column<&TFator::Subtipo>("SUBTIPO").Length(1).Required();
}

void TFatorItem::Map(TEntityMap<TFatorItem> &m)
{
    // COD_ITEM is unique within a factor: two factors may both have an item 1, but one factor
    // cannot have it twice. TB_FATOR_VALORES and TB_SUBTIPOS refer to ID_ITEM, which is unique on
    // its own.
    m.Table("TI_FATOR_ITENS").Model("Klv").Unique({"FATOR", "COD_ITEM"});
    m.Key<&TFatorItem::IdItem>("ID_ITEM").Sequence("TI_FATOR_ITENS_PK");
    m.Column<&TFatorItem::CodItem>("COD_ITEM").Required();
    m.Column<&TFatorItem::Descricao>("DESCRICAO").Length(200).Required();
    m.Column<&TFatorItem::Fator>("FATOR").Length(20).Required();
}

void TFatorValor::Map(TEntityMap<TFatorValor> &m)
{
    m.Table("TB_FATOR_VALORES").Model("Klv");
    m.Key<&TFatorValor::Id>("ID").Sequence("TB_FATOR_VALORES_PK");
    m.Column<&TFatorValor::ValorFator>("VALOR_FATOR").Precision(15, 4);
    m.Column<&TFatorValor::IdItem>("ID_ITEM").Required();
    m.Column<&TFatorValor::Data>("DATA").Required();
}

void TTbSubtipo::Map(TEntityMap<TTbSubtipo> &m)
{
    m.Table("TB_SUBTIPOS").Model("Klv");
    m.Key<&TTbSubtipo::Id>("ID").Sequence("TB_SUBTIPOS_PK");
    // Rows that share this number make up one combination, so a combination of three items takes
    // three rows. TB_SUBTIPOS_VALORES is matched by the same number, with no association between
    // the two tables.
    m.Column<&TTbSubtipo::CodCombinacao>("COD_COMBINACAO").Required();
    m.Column<&TTbSubtipo::Fator>("FATOR").Length(20).Required();
    m.Column<&TTbSubtipo::IdItem>("ID_ITEM").Required();
}

void TSubtipoValor::Map(TEntityMap<TSubtipoValor> &m)
{
    m.Table("TB_SUBTIPOS_VALORES").Model("Klv");
    m.Key<&TSubtipoValor::Id>("ID").Sequence("TB_SUBTIPOS_VALORES_PK");
    m.Column<&TSubtipoValor::CodCombinacao>("COD_COMBINACAO").Required();
    m.Column<&TSubtipoValor::Valor>("VALOR").Precision(15, 4);
    m.Column<&TSubtipoValor::Fator>("FATOR").Length(20).Required();
    m.Column<&TSubtipoValor::Data>("DATA").Required();
}

void TFatorGleba::Map(TEntityMap<TFatorGleba> &m)
{
    m.Table("TB_FATOR_GLEBA").Model("Klv");
    m.Key<&TFatorGleba::Id>("ID").Sequence("TB_FATOR_GLEBA_PK");
    m.Column<&TFatorGleba::Data>("DATA").Required();
    // The bounds have the same two decimals as AREA_TERRENO, so ranges can follow each other
    // without a gap: if one ends at 10000.00 and the next starts at 10000.01, no stored area lies
    // between them.
    m.Column<&TFatorGleba::AreaTerrenoMinimo>("AREA_TERRENO_MINIMO").Precision(15, 2).Required();
    m.Column<&TFatorGleba::AreaTerrenoMaximo>("AREA_TERRENO_MAXIMO").Precision(15, 2).Required();
    m.Column<&TFatorGleba::ValorFator>("VALOR_FATOR").Precision(15, 4).Required();
}

std::shared_ptr<TImovel> TImovelVersoes::Atual(TObjectManager &manager, int32_t codigo)
{
    // Sorting by Sequencial downwards and taking one row picks the newest version: of 1, 2 and 3
    // it is 3. Take(1) also keeps UniqueResult from meeting several rows. Comando is not part of
    // the query, so callers that care whether the newest version records a cancellation must look
    // at it themselves.
    return manager.CreateCriteria<TImovel>()
        .Add(TExpression::Eq(QStringLiteral("Codigo"), codigo))
        .AddOrder(QStringLiteral("Sequencial"), TSortOrder::Descending)
        .Take(1)
        .UniqueResult();
}

void TImovelVersoes::Incluir(TObjectManager &manager, const std::shared_ptr<TImovel> &imovel)
{
    // The generator's number replaces any code the caller had set. It is separate from the row
    // key, which has its own sequence, TB_IMOVEL_PK. Data and Usuario are required but not filled
    // in here, so the caller sets them first.
    imovel->Codigo = TPersistenceUtils::SequenceValue(manager.Connection(), GeradorCodigo, true);
    imovel->Sequencial = 1;
    imovel->Comando = Inclusao;
    manager.Save(imovel);
}

// The caller changes a property and passes it in; the changes are stored as a new row and the
// returned object is the one to go on with. An attached editado is back at its stored values
// afterwards, while a detached one keeps the edits. Data and Usuario are copied as they stand, so
// they must be set before the call.
std::shared_ptr<TImovel> TImovelVersoes::NovaVersao(TObjectManager &manager, TImovel &editado, const QString &comando)
{
    // The highest number among all rows of the property counts, not that of editado: editing
    // version 2 of 4 gives version 5, not 3. With no row stored the maximum is null and numbering
    // starts at 1.
    const QVariant ultima = manager.CreateCriteria<TImovel>()
                                .Add(TExpression::Eq(QStringLiteral("Codigo"), editado.Codigo))
                                .Select(TProjection::Max(QStringLiteral("Sequencial")))
                                .UniqueValue();
    // The copy has to be taken before the Refresh below, which reloads editado and drops the
    // edits.
    auto versao = std::make_shared<TImovel>(editado);
    // The copy brings along the key of the old row; clearing it lets the save create a row of its
    // own.
    versao->Id = 0;
    versao->Sequencial = ultima.isNull() ? 1 : ultima.toInt() + 1;
    versao->Comando = comando;
    // The edits belong to the new row only.
    if (manager.IsAttached(editado))
        manager.Refresh(editado);
    manager.Save(versao);
    return versao;
}
