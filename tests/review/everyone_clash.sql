-- One name with two owners, one of them everyone: the admin sees that name's
-- everyone row as its own and as everyone's, one row; the code T1 is granted
-- to nobody, so nobody sees both rows.
INSERT INTO sysdba.userinfo (userid, username, lastname, firstname) VALUES
  ('SYST00000001', 'admin', 'Admin', '')
GO
INSERT INTO sysdba.usersecurity (userid, usercode, type) VALUES
  ('SYST00000001', 'ADMIN', 'W')
GO
INSERT INTO sysdba.seccodes (seccodeid, seccodetype, seccodedesc) VALUES
  ('T1', 'G', NULL)
GO
INSERT INTO sysdba.plugin (pluginid, Type, family, name, userid) VALUES
  ('P1', 8, 'Account', 'Key Accounts', 'SYST00000001'),
  ('P2', 8, 'Account', 'Key Accounts', 'T1')
GO
