tb_dam d
join tb_contribuinte c on (c.id_contribuinte = d.id_contribuinte)
join ti_dam_tipo dt on (dt.cod_dam_tipo = d.id_tipo_dam)
