select * from tb_alvara_cnae where alvara_id = :id_alvara and principal <> 'S' order by id
