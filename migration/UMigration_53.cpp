/*
 * Walks a fixed list of single-column indexes and creates the ones the database lacks, so a run
 * that stopped halfway goes on with those still missing.
 */
#include "UMigration_53.h"

using namespace TDefine;

void TMigration_53::Up()
{
    // Plain char pointers to literals, turned into QString inside the loop.
    struct TIndice {
        const char *Nome;
        const char *Tabela;
        const char *Coluna;
    };
    for (const TIndice &indice : {TIndice{"TB_NOTA_FISCAL_IDX1", "TB_NOTA_FISCAL", "DATA_LANCAMENTO"},
                                  TIndice{"TB_DAM_IDX3", "TB_DAM", "DATA_LANCAMENTO"},
                                  TIndice{"TB_DAM_IDX4", "TB_DAM", "DATA_PAGAMENTO"},
                                  TIndice{"TB_ALVARA_IDX1", "TB_ALVARA", "DATA_LANCAMENTO"},
                                  TIndice{"TB_HABITE_IDX1", "TB_HABITE", "DATA_EMISSAO"},
                                  TIndice{"TB_ITBI_IDX1", "TB_ITBI", "DATA_TRANSACAO"},
                                  TIndice{"TB_CONTRIBUINTE_IDX1", "TB_CONTRIBUINTE", "NOME"}}) {
        const QString tabela = QString::fromLatin1(indice.Tabela), coluna = QString::fromLatin1(indice.Coluna);
        const TIndex novo = NewIndex(QString::fromLatin1(indice.Nome), tabela, {coluna}, false);
        // Asked before the message, so an index already there is passed over without announcing
        // its creation.
        if (Execute->Exists(novo))
            continue;
        Message(QStringLiteral("Criando índice na tabela \"%1\" para o campo \"%2\"").arg(tabela, coluna));
        AddIndexIfMissing(novo);
    }
}
