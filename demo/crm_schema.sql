-- The tables of the customer-relationship database that Torvane reads, in the
-- shape users have them, with the demo's indexes (the user list reads a user's
-- groups through plugin_userid alone, and numbers every group through
-- plugin_family_name alone; a user typed by usercode is found through
-- usersecurity_usercode). The demo script, the generator's
-- scripts, the database benchmark and every test fixture hold rows for these
-- tables only; on a server, run this first.

CREATE TABLE sysdba.userinfo (
  userid char(12) NOT NULL PRIMARY KEY,
  username varchar(64) NULL,
  lastname varchar(32) NULL,
  firstname varchar(32) NULL,
  title varchar(64) NULL,
  email varchar(128) NULL
)
GO
CREATE TABLE sysdba.usersecurity (
  userid char(12) NOT NULL PRIMARY KEY,
  usercode varchar(32) NULL,
  type char(1) NULL,
  enabled char(1) NULL
)
GO
CREATE TABLE sysdba.seccodes (
  seccodeid char(12) NOT NULL PRIMARY KEY,
  seccodetype char(1) NULL,
  seccodedesc varchar(64) NULL
)
GO
CREATE TABLE sysdba.secrights (
  accessid char(12) NOT NULL,
  seccodeid char(12) NOT NULL,
  CONSTRAINT pk_secrights PRIMARY KEY (accessid, seccodeid)
)
GO
CREATE TABLE sysdba.plugin (
  pluginid char(12) NOT NULL PRIMARY KEY,
  Type int NULL,
  family varchar(32) NULL,
  name varchar(64) NULL,
  userid char(12) NULL,
  basedon char(12) NULL,
  createdate datetime NULL,
  description varchar(255) NULL
)
GO
CREATE INDEX plugin_userid ON sysdba.plugin (userid, Type, family, name)
GO
CREATE INDEX plugin_family_name ON sysdba.plugin (family, name, Type, userid)
GO
CREATE INDEX secrights_seccodeid ON sysdba.secrights (seccodeid)
GO
CREATE INDEX userinfo_names ON sysdba.userinfo (lastname, firstname)
GO
CREATE INDEX usersecurity_usercode ON sysdba.usersecurity (usercode)
GO
