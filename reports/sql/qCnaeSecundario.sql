select contribuinte_id, principal, cnae, denominacao from tb_contribuinte_cnae c where c.contribuinte_id = :id_contribuinte and principal = 'N'
