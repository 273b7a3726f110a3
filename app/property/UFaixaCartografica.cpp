/*
 * Writes the SQL condition that keeps the properties inside a location range and binds the range's
 * ten bounds to it. The text is fixed and the numbers travel as parameters, so both halves must
 * agree on the names.
 */
#include "UFaixaCartografica.h"

QStringList TFaixaCartografica::LocalizacaoDoImovel()
{
    return {QStringLiteral("(select * from localizacao_cartografica("), QStringLiteral("i.inscricao_distrito,"),
            QStringLiteral("i.inscricao_setor,"), QStringLiteral("i.inscricao_quadra,"),
            QStringLiteral("i.inscricao_lote,"), QStringLiteral("i.inscricao_unidade))")};
}

// Begins with "and", so it has to follow a condition already present in the where clause.
QStringList TFaixaCartografica::Condicao()
{
    return QStringList{QStringLiteral("and")} + LocalizacaoDoImovel() +
           QStringList{QStringLiteral(">= (select * from localizacao_cartografica(:distrito1,:setor1,:quadra1,:lote1,"
                                      ":unidade1))"),
                       QStringLiteral("and")} +
           LocalizacaoDoImovel() +
           QStringList{QStringLiteral("<= (select * from localizacao_cartografica(:distrito2,:setor2,:quadra2,:lote2,"
                                      ":unidade2))")};
}

void TFaixaCartografica::Vincular(Tarvik::IQuery &query) const
{
    // These names repeat the placeholders of Condicao; renaming one there means renaming it here.
    const std::pair<const char *, int32_t> partes[] = {
        {"distrito1", Distrito1}, {"setor1", Setor1}, {"quadra1", Quadra1}, {"lote1", Lote1},
        {"unidade1", Unidade1},   {"distrito2", Distrito2}, {"setor2", Setor2}, {"quadra2", Quadra2},
        {"lote2", Lote2},         {"unidade2", Unidade2}};
    for (const auto &[nome, valor] : partes)
        query.setParamValue(QString::fromLatin1(nome), valor);
}
