/*
 * Ties the document entities to their database tables and converts a permit's opening hours
 * between typed times and one fixed-width text. Each Map describes one table to Tarvik: its key,
 * its columns with their sizes, and its links to other entities. Required columns go with plain
 * members and nullable ones with std::optional, so a change here has to be matched in the struct.
 * Opening hours pass through THorarioFuncionamento, whose Texto and Horarios rely on the same
 * layout and must change together.
 */
#include "Entidades.Klv.h"

using namespace Tarvik;

void TAlvara::Map(TEntityMap<TAlvara> &m)
{
    m.Table("TB_ALVARA").Model("Klv");
    m.Key<&TAlvara::IdAlvara>("ID_ALVARA").Sequence("TB_ALVARA_PK");
    // THabite and TItbi, the other two structs here that derive from TLinhasReceitaDocumento, call
    // the same helper, so a change in it reaches three tables.
    MapLinhasReceitaDocumento(m);
    m.Column<&TAlvara::DataLancamento>("DATA_LANCAMENTO").Required();
    m.Column<&TAlvara::DataVencimento>("DATA_VENCIMENTO").Required();
    m.Column<&TAlvara::DataInicio>("DATA_INICIO").Required();
    m.Column<&TAlvara::DataFim>("DATA_FIM").Required();
    m.Column<&TAlvara::Observacao>("OBSERVACAO");
    m.Column<&TAlvara::BaseCalculo>("BASE_CALCULO").Precision(15, 2);
    m.Column<&TAlvara::QtdImpressao>("QTD_IMPRESSAO");
    // The length equals THorarioFuncionamento::Tamanho: an opening "|" and six fields of four
    // characters with a "|" after each, 1 + 6 * 5 = 31. Changing the number of fields means
    // resizing all three columns.
    m.Column<&TAlvara::HorarioFuncionamentoSem>("HORARIO_FUNCIONAMENTO_SEM").Length(31);
    m.Column<&TAlvara::HorarioFuncionamentoSab>("HORARIO_FUNCIONAMENTO_SAB").Length(31);
    m.Column<&TAlvara::HorarioFuncionamentoDom>("HORARIO_FUNCIONAMENTO_DOM").Length(31);
    m.Column<&TAlvara::Status>("STATUS").Length(1);
    m.Column<&TAlvara::CancelamentoData>("CANCELAMENTO_DATA");
    m.Column<&TAlvara::CancelamentoMotivo>("CANCELAMENTO_MOTIVO").Length(255);
    m.Column<&TAlvara::ValorTotalReceitas>("VALOR_TOTAL_RECEITAS").Precision(15, 2);
    m.Association<&TAlvara::TipoAlvara>("ID_TIPO_ALVARA").Required();
    m.Association<&TAlvara::Contribuinte>("ID_CONTRIBUINTE").Required();
    // The list adds no column to TB_ALVARA. Its rows are the TAlvaraCnae records whose Alvara
    // association points to this permit, so that member must be set for a line to belong to it.
    m.List<&TAlvara::Cnaes>().MappedBy<&TAlvaraCnae::Alvara>();
}

void TAlvaraCnae::Map(TEntityMap<TAlvaraCnae> &m)
{
    m.Table("TB_ALVARA_CNAE").Model("Klv");
    m.Key<&TAlvaraCnae::Id>("ID").Sequence("TB_ALVARA_CNAE_PK");
    m.Column<&TAlvaraCnae::Cnae>("CNAE").Length(9).Required();
    m.Column<&TAlvaraCnae::Descricao>("DESCRICAO").Length(200).Required();
    m.Column<&TAlvaraCnae::Principal>("PRINCIPAL").Length(1).Required();
    m.Association<&TAlvaraCnae::Alvara>("ALVARA_ID").Required();
}

void TAlvaraTipo::Map(TEntityMap<TAlvaraTipo> &m)
{
    m.Table("TB_ALVARA_TIPO").Model("Klv");
    m.Key<&TAlvaraTipo::IdTipoAlvara>("ID_TIPO_ALVARA").Sequence("TB_ALVARA_TIPO_PK");
    m.Column<&TAlvaraTipo::Descricao>("DESCRICAO").Length(50).Required();
}

void THabite::Map(TEntityMap<THabite> &m)
{
    m.Table("TB_HABITE").Model("Klv");
    m.Key<&THabite::IdHabite>("ID_HABITE").Sequence("TB_HABITE_PK");
    MapLinhasReceitaDocumento(m);
    m.Column<&THabite::Tipo>("TIPO").Length(1).Required();
    m.Column<&THabite::DataEmissao>("DATA_EMISSAO").Required();
    m.Column<&THabite::DataVencimento>("DATA_VENCIMENTO").Required();
    m.Column<&THabite::ObraNome>("OBRA_NOME").Length(200).Required();
    m.Column<&THabite::ObraArt>("OBRA_ART").Length(30);
    m.Column<&THabite::ObraAreaTotal>("OBRA_AREA_TOTAL").Precision(15, 2).Required();
    m.Column<&THabite::ObraQtdUnidades>("OBRA_QTD_UNIDADES").Required();
    m.Column<&THabite::ObraDataInicial>("OBRA_DATA_INICIAL").Required();
    m.Column<&THabite::ObraDataFinal>("OBRA_DATA_FINAL");
    m.Column<&THabite::NumeroAlvara>("NUMERO_ALVARA").Length(40).Required();
    m.Column<&THabite::EnderecoNumero>("ENDERECO_NUMERO").Length(15).Required();
    m.Column<&THabite::EnderecoComplemento>("ENDERECO_COMPLEMENTO").Length(100);
    m.Column<&THabite::Cep>("CEP").Length(8).Required();
    m.Column<&THabite::ResponsavelTecnico>("RESPONSAVEL_TECNICO").Length(200).Required();
    m.Column<&THabite::CreaNum>("CREA_NUM").Length(50).Required();
    m.Column<&THabite::CreaUf>("CREA_UF").Length(2).Required();
    m.Column<&THabite::Especificacao>("ESPECIFICACAO").Required();
    m.Column<&THabite::Observacao>("OBSERVACAO");
    m.Column<&THabite::BaseCalculo>("BASE_CALCULO").Precision(15, 2);
    m.Column<&THabite::ValorTotalReceitas>("VALOR_TOTAL_RECEITAS").Precision(15, 2);
    m.Column<&THabite::QtdImpressao>("QTD_IMPRESSAO");
    m.Column<&THabite::Status>("STATUS").Length(1);
    m.Column<&THabite::CancelamentoData>("CANCELAMENTO_DATA");
    m.Column<&THabite::CancelamentoMotivo>("CANCELAMENTO_MOTIVO").Length(255);
    m.Association<&THabite::Contribuinte>("ID_CONTRIBUINTE").Required();
    m.Association<&THabite::Logradouro>("ID_LOGRADOURO").Required();
    m.Association<&THabite::Bairro>("ID_BAIRRO").Required();
}

void TItbi::Map(TEntityMap<TItbi> &m)
{
    m.Table("TB_ITBI").Model("Klv");
    m.Key<&TItbi::IdItbi>("ID_ITBI").Sequence("TB_ITBI_PK");
    MapLinhasReceitaDocumento(m);
    m.Column<&TItbi::DataTransacao>("DATA_TRANSACAO").Required();
    m.Column<&TItbi::DataVencimento>("DATA_VENCIMENTO").Required();
    m.Column<&TItbi::Observacao>("OBSERVACAO");
    m.Column<&TItbi::Financiado>("FINANCIADO").Length(1).Required();
    m.Column<&TItbi::TipoFinanciamento>("TIPO_FINANCIAMENTO");
    m.Column<&TItbi::TipoInstrumento>("TIPO_INSTRUMENTO").Required();
    m.Column<&TItbi::CartorioNotas>("CARTORIO_NOTAS").Length(100);
    m.Column<&TItbi::CartorioNotasUf>("CARTORIO_NOTAS_UF").Length(2);
    m.Column<&TItbi::CartorioNotasMunicipio>("CARTORIO_NOTAS_MUNICIPIO").Length(100);
    m.Column<&TItbi::TransmitidaTotalidade>("TRANSMITIDA_TOTALIDADE").Length(1).Required();
    m.Column<&TItbi::PorcaoTransmitida>("PORCAO_TRANSMITIDA").Precision(15, 2);
    m.Column<&TItbi::HouveCorretagem>("HOUVE_CORRETAGEM").Length(1).Required();
    m.Column<&TItbi::MatriculaCartorio>("MATRICULA_CARTORIO").Length(20);
    m.Column<&TItbi::ValorTransacao>("VALOR_TRANSACAO").Precision(15, 2);
    m.Column<&TItbi::ValorFinanciado>("VALOR_FINANCIADO").Precision(15, 2);
    m.Column<&TItbi::BaseCalculo>("BASE_CALCULO").Precision(15, 2);
    m.Column<&TItbi::ValorTotalReceitas>("VALOR_TOTAL_RECEITAS").Precision(15, 2);
    m.Column<&TItbi::QtdImpressao>("QTD_IMPRESSAO");
    m.Column<&TItbi::Status>("STATUS").Length(1);
    m.Column<&TItbi::CancelamentoData>("CANCELAMENTO_DATA");
    m.Column<&TItbi::CancelamentoMotivo>("CANCELAMENTO_MOTIVO").Length(255);
    m.Association<&TItbi::Imovel>("ID_IMOVEL").Required();
    // Acquirer, transmitter, nature and registry office are held as bare keys instead of
    // associations, so a loaded ITBI carries no objects for them and code that needs a name has to
    // query it by key.
    m.Column<&TItbi::IdAdquirente>("ID_ADQUIRENTE").Required();
    m.Column<&TItbi::IdTransmitente>("ID_TRANSMITENTE");
    m.Column<&TItbi::NaturezaTransacao>("NATUREZA_TRANSACAO").Length(2).Required();
    m.Column<&TItbi::IdCartorio>("ID_CARTORIO").Required();
}

void TItbiContribuinte::Map(TEntityMap<TItbiContribuinte> &m)
{
    m.Table("TB_ITBI_CONTRIBUINTES").Model("Klv");
    m.Key<&TItbiContribuinte::Id>("ID").Sequence("TB_ITBI_CONTRIBUINTES_PK");
    m.Column<&TItbiContribuinte::Tipo>("TIPO").Length(1).Required();
    m.Column<&TItbiContribuinte::CpfCnpj>("CPF_CNPJ").Length(14).Required();
    m.Column<&TItbiContribuinte::Nome>("NOME").Length(200).Required();
    m.Column<&TItbiContribuinte::ValorPagoCorretagem>("VALOR_PAGO_CORRETAGEM").Precision(15, 2);
    // TItbi has no list of these rows. An ITBI must have its key before a party can be written,
    // and its parties are found by querying this column.
    m.Column<&TItbiContribuinte::IdItbi>("ID_ITBI").Required();
}

void TNaturezaItbi::Map(TEntityMap<TNaturezaItbi> &m)
{
    m.Table("TB_NATUREZA_ITBI").Model("Klv");
    // The code itself is the key and no sequence is declared, so it must be filled in before
    // saving. NATUREZA_TRANSACAO in TB_ITBI stores it with the same length; change both together.
    m.Key<&TNaturezaItbi::Codigo>("CODIGO").Length(2).Natural();
    m.Column<&TNaturezaItbi::Descricao>("DESCRICAO").Length(100).Required();
    m.Column<&TNaturezaItbi::PermitirTransmitente>("PERMITIR_TRANSMITENTE").Length(1).Required();
    m.Column<&TNaturezaItbi::FracaoSobreValorVenal>("FRACAO_SOBRE_VALOR_VENAL").Precision(15, 2).Required();
}

void TCartorio::Map(TEntityMap<TCartorio> &m)
{
    m.Table("TB_CARTORIO").Model("Klv");
    m.Key<&TCartorio::IdCartorio>("ID_CARTORIO").Sequence("TB_CARTORIO_PK");
    m.Column<&TCartorio::Nome>("NOME").Length(100).Required();
}

void TCertidaoNegativa::Map(TEntityMap<TCertidaoNegativa> &m)
{
    m.Table("TB_CERTIDAO_NEGATIVA").Model("Klv");
    m.Key<&TCertidaoNegativa::IdCertidao>("ID_CERTIDAO").Sequence("TB_CERTIDAO_NEGATIVA_PK");
    m.Column<&TCertidaoNegativa::NumeroCertidao>("NUMERO_CERTIDAO").Required();
    m.Column<&TCertidaoNegativa::Validade>("VALIDADE");
    m.Column<&TCertidaoNegativa::Resultado>("RESULTADO").Length(1).Required();
    // Title and legal text are stored in the certificate and there is no association to
    // TModeloCertidaoNegativa, so editing a model leaves the wording of stored certificates as it
    // was.
    m.Column<&TCertidaoNegativa::Titulo>("TITULO");
    m.Column<&TCertidaoNegativa::Legislacao>("LEGISLACAO");
    m.Column<&TCertidaoNegativa::CodigoAutenticidade>("CODIGO_AUTENTICIDADE").Length(32).Required();
    m.Column<&TCertidaoNegativa::DataHoraEmissao>("DATA_HORA_EMISSAO").Required();
    m.Column<&TCertidaoNegativa::Usuario>("USUARIO").Length(20).Required();
    m.Column<&TCertidaoNegativa::VersaoRelatorio>("VERSAO_RELATORIO").Required();
    m.Association<&TCertidaoNegativa::Contribuinte>("ID_CONTRIBUINTE").Required();
}

void TModeloCertidaoNegativa::Map(TEntityMap<TModeloCertidaoNegativa> &m)
{
    m.Table("TB_MODELO_CERTIDAO_NEGATIVA").Model("Klv");
    m.Key<&TModeloCertidaoNegativa::Id>("ID").Sequence("TB_MODELO_CERTIDAO_NEGATIVA_PK");
    m.Column<&TModeloCertidaoNegativa::Titulo>("TITULO").Required();
    m.Column<&TModeloCertidaoNegativa::Legislacao>("LEGISLACAO").Required();
}

QString THorarioFuncionamento::Texto(const QStringList &horarios)
{
    // After the opening bar each pass adds exactly four characters and a bar, which keeps the
    // length at 31 whatever the input. For "08:00" and "12:00" alone the text begins "|0800|1200|"
    // and four blank fields follow.
    QString texto(1, QLatin1Char('|'));
    for (int i = 0; i < Campos; ++i) {
        // The size check lets a short list stand for untyped times at its end; entries after the
        // sixth are ignored.
        QString campo = i < horarios.size() ? horarios[i] : QString();
        campo.remove(QLatin1Char(':'));
        // Trimming after the colon is gone makes an entry of just blanks and a colon count as not
        // typed.
        campo = campo.trimmed();
        // "8:00" arrives as "800" and is padded to "0800". The last argument cuts longer entries,
        // so "08:00:30" also becomes "0800" and the fields after it keep their positions.
        texto += campo.isEmpty() ? QString(4, QLatin1Char(' ')) : campo.rightJustified(4, QLatin1Char('0'), true);
        texto += QLatin1Char('|');
    }
    return texto;
}

QStringList THorarioFuncionamento::Horarios(const QString &texto)
{
    QStringList horarios;
    for (int i = 0; i < Campos; ++i) {
        // Field i lies behind the opening bar and i groups of five characters: field 0 starts at
        // 1, field 1 at 6, field 5 at 26. Past the end of the text mid gives an empty string, so
        // an empty or short text still yields six entries.
        const QString campo = texto.mid(1 + 5 * i, 4).trimmed();
        // "0800" becomes "08:00"; the test keeps a blank field from turning into a lone colon.
        horarios << (campo.isEmpty() ? QString() : campo.left(2) + QLatin1Char(':') + campo.mid(2));
    }
    return horarios;
}
